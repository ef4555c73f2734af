#include "ui/common/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace tavlar {

elided_label::elided_label(QWidget* parent) : QLabel(parent) {
    setMinimumWidth(1); // a long text is shortened, it does not widen the window
}

QString elided_label::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void elided_label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown_text(),
                          foregroundRole());
}

} // namespace tavlar
