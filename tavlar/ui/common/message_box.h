// The one way the viewer shows a message box.
#pragma once

#include <QMessageBox>
#include <QString>

namespace tavlar {

enum class box_kind { error, warning, information, question, none };

// Shows a modal message box over the active window and returns the button pressed.
QMessageBox::StandardButton show_box(const QString& text, const QString& caption, box_kind kind,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Routes the device-link library's messages to show_box.
void install_library_message_handler();

} // namespace tavlar
