#include "ui/common/message_box.h"

#include <QApplication>

namespace tavlar {

QMessageBox::StandardButton show_box(const QString& text, const QString& caption, box_kind kind,
                                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("message_box"));
    box.setWindowTitle(caption);
    box.setText(text);
    box.setStandardButtons(buttons);
    switch (kind) {
    case box_kind::error: box.setIcon(QMessageBox::Critical); break;
    case box_kind::warning: box.setIcon(QMessageBox::Warning); break;
    case box_kind::information: box.setIcon(QMessageBox::Information); break;
    case box_kind::question: box.setIcon(QMessageBox::Question); break;
    case box_kind::none: break;
    }
    const int pressed = box.exec();
    if (pressed == 0 || pressed == QMessageBox::Escape)
        return QMessageBox::Cancel;
    return QMessageBox::StandardButton(pressed);
}

} // namespace tavlar
