// The one way the viewer shows a message box.
#pragma once

#include <QMessageBox>
#include <QString>

namespace tavlar {

enum class box_kind { error, warning, information, question, none };

// Shows a modal message box over the active window and returns the button
// pressed. `default_button` is the one Return presses (Qt's choice when none).
QMessageBox::StandardButton show_box(const QString& text, const QString& caption, box_kind kind,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

// Routes the device-link library's messages to show_box.
void install_library_message_handler();

// While one lives, the library's error boxes name this file: some of its
// texts ("Incorrect file size") do not say which file they mean.
class library_file_context {
  public:
    explicit library_file_context(const QString& path);
    ~library_file_context();
    library_file_context(const library_file_context&) = delete;
    library_file_context& operator=(const library_file_context&) = delete;

  private:
    QString previous_;
};

} // namespace tavlar
