/*
 * Puts table texts on controls again when the updaters run. An updater keeps the text's id rather
 * than the text, so update() fetches it in the language then current. Controls are held through
 * QPointer, which turns null when the control is destroyed; set_caption accepts that null.
 */
#include "ui/common/lang_updators.h"

#include "ui/common/qtext.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

namespace tavlar {

void set_caption(QWidget* control, const QString& text) {
    if (!control)
        return;
    // Tested first, so a window of whatever class gets its title set.
    if (control->isWindow()) {
        control->setWindowTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
        if (!(label->alignment() & (Qt::AlignHCenter | Qt::AlignRight)))
            label->adjustSize(); // left-aligned labels size themselves to their text
    } else if (auto* box = qobject_cast<QGroupBox*>(control)) {
        // A tradio_group comes here as well: the caption is its title, and its items are not
        // touched.
        box->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* stack = qobject_cast<QStackedWidget*>(control->parentWidget())) {
        // A tab page: its caption is the tab text of the page control that holds it.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(control) >= 0)
            tabs->setTabText(tabs->indexOf(control), text);
    }
}

void tcaption_updator::update() { set_caption(control_, qtext(id_)); }

void thint_updator::update() {
    if (control_)
        control_->setToolTip(qtext(id_));
}

void register_caption(QWidget* control, int32_t id) {
    register_updater(std::make_unique<tcaption_updator>(control, id));
}

void register_hint(QWidget* control, int32_t id) {
    register_updater(std::make_unique<thint_updator>(control, id));
}

void register_window_refresh(QWidget* window, std::function<void()> refresh) {
    // The updater can outlive the window, and refresh may use the window's plain pointer, so the
    // guard is asked before each call.
    QPointer<QWidget> guard(window);
    register_updater(std::make_unique<tfunc_updator>([guard, refresh = std::move(refresh)] {
        if (guard)
            refresh();
    }));
}

} // namespace tavlar
