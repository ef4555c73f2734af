#include "viewing_windows.h"

#include "ui/common/controls.h"
#include "ui/common/qtext.h"

#include <QProgressBar>

namespace tavlar {

Tpleasewait_form::Tpleasewait_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pleasewait_form"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    resize(407, 72);
    progr = place<QProgressBar>(this, "progr", 16, 24, 369, 16);
    progr->setRange(0, 100);
    setWindowTitle(QString());
}

void Tpleasewait_form::show_progress(std::size_t index, std::size_t count, archive_kind kind) {
    if (count == 0 || index + 1 >= count) {
        hide();
        return;
    }
    if (index == 0) {
        setWindowTitle(qtext(508 + int(kind)));
        progr->setRange(0, int(count - 1));
        show();
    }
    // Painted at once: the build runs on this thread and no event loop turns
    // meanwhile. A repaint every few percent keeps the cost small.
    const int step = qMax(1, int(count / 25));
    if (int(index) % step == 0) {
        progr->setValue(int(index));
        repaint();
    }
}

} // namespace tavlar
