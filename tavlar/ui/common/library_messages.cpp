// The device-link library's messages shown as message boxes. Kept apart from
// show_box so that programs without the library (the installer) can use show_box.
#include "ui/common/message_box.h"

#include "surelcom.h"

namespace tavlar {

namespace {
int32_t library_message(const char* text, const char* caption, int32_t kind, int32_t buttons, void*) {
    box_kind k = kind == S5_MSG_ERROR     ? box_kind::error
                 : kind == S5_MSG_WARNING ? box_kind::warning
                 : kind == S5_MSG_QUESTION ? box_kind::question
                                           : box_kind::information;
    QMessageBox::StandardButtons b = buttons == S5_BTN_YES_NO      ? QMessageBox::Yes | QMessageBox::No
                                     : buttons == S5_BTN_OK_CANCEL ? QMessageBox::Ok | QMessageBox::Cancel
                                                                   : QMessageBox::Ok;
    switch (show_box(QString::fromUtf8(text), QString::fromUtf8(caption), k, b)) {
    case QMessageBox::Yes: return S5_ANSWER_YES;
    case QMessageBox::No: return S5_ANSWER_NO;
    case QMessageBox::Ok: return S5_ANSWER_OK;
    default: return buttons == S5_BTN_YES_NO ? S5_ANSWER_NO : S5_ANSWER_CANCEL;
    }
}
} // namespace

void install_library_message_handler() { s5_set_message_handler(&library_message, nullptr); }

} // namespace tavlar
