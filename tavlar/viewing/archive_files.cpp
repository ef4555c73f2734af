/*
 * Passes the windows' load and save requests to the document and turns what comes back into
 * message boxes. The path goes in as UTF-8, the returned status picks the box, and the name the
 * document filled in is handed back to the caller. Messages gathered by a refresh are shown by a
 * separate function, one box after another.
 */
#include "archive_files.h"

#include "base/message_box.h"
#include "base/qtext.h"

namespace tavlar {

namespace {

void show_name_too_long(const QString& path) {
    show_box(path + QStringLiteral(":\n") + qtext(1840), QStringLiteral("Error"), box_kind::error);
}

} // namespace

QString load_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    const load_status status = doc.load_archive_file(path.toStdString(), r);
    if (status == load_status::driver_refused)
        show_box(qtext(305), QStringLiteral("ERROR"), box_kind::error);
    else if (status == load_status::name_too_long)
        show_name_too_long(path);
    // Any other status passes without a box, so the returned name is all the caller learns.
    return QString::fromStdString(r.name);
}

QString save_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    // TODO(auto-load): while the unattended auto-load runs, the message goes to its window.
    const save_status status = doc.save_archive_file(path.toStdString(), r);
    if (status == save_status::no_image)
        show_box(qtext(306), QStringLiteral("ERROR"), box_kind::error);
    else if (status == save_status::name_too_long)
        show_name_too_long(path);
    return QString::fromStdString(r.name);
}

void show_refresh_messages(const archive_document& doc, const refresh_result& result) {
    for (const archive_message& m : result.messages)
        show_box(QString::fromStdString(doc.texts().text(m.text)), QString::fromStdString(m.caption),
                 box_kind::error);
    // Comes last and is shown as it stands; the texts above are looked up through the document.
    if (!result.report_file_error.empty())
        show_box(QString::fromStdString(result.report_file_error), QStringLiteral("Error"), box_kind::error);
}

} // namespace tavlar
