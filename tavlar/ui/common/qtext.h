// Texts of the table as QString for the windows.
#pragma once

#include "base/strings.h"

#include <QString>

namespace tavlar {

// Text of an id in the current language.
inline QString qtext(int32_t id) {
    std::string_view t = lang_text(id);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Text of an id in a given language.
inline QString qtext_in(int32_t id, uint8_t language) {
    std::string_view t = lang_text_in(id, language);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

} // namespace tavlar
