/*
 * Draws a label whose text is shortened only while painting. set_text keeps the whole text and the
 * range to shorten; paintEvent asks shown_text for what fits the present width, so a resize needs
 * no further call.
 */
#include "ui/common/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tavlar {

elided_label::elided_label(QWidget* parent) : QLabel(parent) {
    setMinimumWidth(1); // a long text is shortened, it does not widen the window
}

void elided_label::set_text(const QString& text, qsizetype part_start, qsizetype part_length) {
    // The start is limited first because the length depends on it: in a text of 10 characters,
    // start 8 and length 5 become 8 and 2.
    part_start_ = std::clamp<qsizetype>(part_start, 0, text.size());
    part_length_ = std::clamp<qsizetype>(part_length, 0, text.size() - part_start_);
    setText(text);
    setToolTip(text);
}

QString elided_label::shown_text() const {
    const QString whole = text();
    const int width = contentsRect().width();
    const QFontMetrics fm = fontMetrics();
    if (fm.horizontalAdvance(whole) <= width) return whole;
    // QLabel's own setText() changes the text but not the range, so a range past the end is
    // ignored here.
    if (part_length_ > 0 && part_start_ + part_length_ <= whole.size()) {
        const QString head = whole.left(part_start_), tail = whole.mid(part_start_ + part_length_);
        const int room = width - fm.horizontalAdvance(head) - fm.horizontalAdvance(tail);
        // Worth it while a few characters of the part stay on each side of the "…".
        if (room > 8 * fm.averageCharWidth())
            return head + fm.elidedText(whole.mid(part_start_, part_length_), Qt::ElideMiddle, room) + tail;
    }
    return fm.elidedText(whole, Qt::ElideMiddle, width);
}

void elided_label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown_text(),
                          foregroundRole());
}

} // namespace tavlar
