// The device-link library's messages shown as message boxes. Kept apart from
// show_box so that programs without the library (the installer) can use show_box.
#include "ui/common/message_box.h"

#include "surelcom.h"

namespace tavlar {

namespace {
// The file a library call in progress works on (the handler runs on the thread of the windows).
QString& file_in_use() {
    static QString path;
    return path;
}

QString with_file_named(const QString& text) {
    const QString& path = file_in_use();
    if (path.isEmpty() || text.contains(path))
        return text;
    return path + QStringLiteral(":\n") + text;
}

int32_t library_message(const char* text, const char* caption, int32_t kind, int32_t buttons, void*) {
    box_kind k = kind == S5_MSG_ERROR     ? box_kind::error
                 : kind == S5_MSG_WARNING ? box_kind::warning
                 : kind == S5_MSG_QUESTION ? box_kind::question
                                           : box_kind::information;
    QMessageBox::StandardButtons b = buttons == S5_BTN_YES_NO      ? QMessageBox::Yes | QMessageBox::No
                                     : buttons == S5_BTN_OK_CANCEL ? QMessageBox::Ok | QMessageBox::Cancel
                                                                   : QMessageBox::Ok;
    const QString shown = k == box_kind::error ? with_file_named(QString::fromUtf8(text)) : QString::fromUtf8(text);
    switch (show_box(shown, QString::fromUtf8(caption), k, b)) {
    case QMessageBox::Yes: return S5_ANSWER_YES;
    case QMessageBox::No: return S5_ANSWER_NO;
    case QMessageBox::Ok: return S5_ANSWER_OK;
    default: return buttons == S5_BTN_YES_NO ? S5_ANSWER_NO : S5_ANSWER_CANCEL;
    }
}
} // namespace

void install_library_message_handler() { s5_set_message_handler(&library_message, nullptr); }

library_file_context::library_file_context(const QString& path) : previous_(file_in_use()) { file_in_use() = path; }

library_file_context::~library_file_context() { file_in_use() = previous_; }

} // namespace tavlar
