#include "archive_files.h"

#include "base/message_box.h"
#include "base/qtext.h"

namespace tavlar {

QString load_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    if (doc.load_archive_file(path.toStdString(), r) == load_status::driver_refused)
        show_box(qtext(305), QStringLiteral("ERROR"), box_kind::error);
    return QString::fromStdString(r.name);
}

QString save_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    // TODO(auto-load): while the unattended auto-load runs, the message goes to its window.
    if (doc.save_archive_file(path.toStdString(), r) == save_status::no_image)
        show_box(qtext(306), QStringLiteral("ERROR"), box_kind::error);
    return QString::fromStdString(r.name);
}

void show_refresh_messages(const archive_document& doc, const refresh_result& result) {
    for (const archive_message& m : result.messages)
        show_box(QString::fromStdString(doc.texts().text(m.text)), QString::fromStdString(m.caption),
                 box_kind::error);
    if (!result.report_file_error.empty())
        show_box(QString::fromStdString(result.report_file_error), QStringLiteral("Error"), box_kind::error);
}

} // namespace tavlar
