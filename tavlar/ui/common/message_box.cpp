#include "ui/common/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace tavlar {
namespace {

// Room a window manager keeps for the frame's buttons beside the caption.
constexpr int k_frame_buttons_width = 136;

// A message box is as wide as its text; a longer caption would be clipped in
// the frame ("Err... ead"). A spacer row makes the box wide enough for it.
void make_room_for_caption(QMessageBox& box, const QString& caption) {
    QFont bold = box.font();
    bold.setBold(true);
    const int wanted = QFontMetrics(bold).horizontalAdvance(caption) + k_frame_buttons_width;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
}

} // namespace

QMessageBox::StandardButton show_box(const QString& text, const QString& caption, box_kind kind,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("message_box"));
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(buttons);
    if (default_button != QMessageBox::NoButton)
        box.setDefaultButton(default_button);
    switch (kind) {
    case box_kind::error: box.setIcon(QMessageBox::Critical); break;
    case box_kind::warning: box.setIcon(QMessageBox::Warning); break;
    case box_kind::information: box.setIcon(QMessageBox::Information); break;
    case box_kind::question: box.setIcon(QMessageBox::Question); break;
    case box_kind::none: break;
    }
    make_room_for_caption(box, caption);
    const int pressed = box.exec();
    if (pressed == 0 || pressed == QMessageBox::Escape)
        return QMessageBox::Cancel;
    return QMessageBox::StandardButton(pressed);
}

} // namespace tavlar
