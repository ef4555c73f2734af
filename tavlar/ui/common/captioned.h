// A control placed as place() does, captioned with a text of the table that
// follows the language.
#pragma once

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"

namespace tavlar {

template <class W>
W* captioned(QWidget* parent, const char* name, int x, int y, int w, int h, int32_t text_id) {
    auto* control = place<W>(parent, name, x, y, w, h);
    register_caption(control, text_id);
    set_caption(control, qtext(text_id));
    return control;
}

} // namespace tavlar
