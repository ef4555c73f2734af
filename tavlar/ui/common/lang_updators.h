// Updaters that put table texts on controls.
#pragma once

#include "base/strings.h"

#include <QPointer>
#include <QWidget>

namespace tavlar {

// Sets the caption of a window, label, group box, button, radio group, check box
// or tab page to a text of the table; other kinds of control are left alone.
class tcaption_updator : public tlang_updator {
  public:
    tcaption_updator(QWidget* control, int32_t id) : control_(control), id_(id) {}
    void update() override;

  private:
    QPointer<QWidget> control_; // a control that is gone is skipped
    int32_t id_;
};

// Sets the hint (tool tip) of a control to a text of the table.
class thint_updator : public tlang_updator {
  public:
    thint_updator(QWidget* control, int32_t id) : control_(control), id_(id) {}
    void update() override;

  private:
    QPointer<QWidget> control_;
    int32_t id_;
};

// Registers a caption updater for a control.
void register_caption(QWidget* control, int32_t id);

// Registers a hint updater for a control.
void register_hint(QWidget* control, int32_t id);

// Registers a window's own refresh; it is skipped once the window is gone.
void register_window_refresh(QWidget* window, std::function<void()> refresh);

// Sets a control's caption the way tcaption_updator does (used at once, not on language change).
void set_caption(QWidget* control, const QString& text);

} // namespace tavlar
