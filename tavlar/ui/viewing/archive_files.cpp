#include "archive_files.h"

#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "history_import.h"
#include "surel_files/archive_name.h"

namespace tavlar {
namespace {

// With the setting "history" on, a saved archive goes into the history as
// well; the file stays saved whatever happens there.
void import_into_history(std::uint8_t slot, const std::string& saved_file) {
    const history::saved_merge m = history::merge_saved_archive(slot, saved_file);
    if (!m.failure.empty())
        show_box(qtext(1830) + QString::fromStdString(m.failure), qtext(1820), box_kind::error);
    else if (m.merged && m.merged->merged.result.conflicts > 0)
        show_box(qtext(1831).arg(m.merged->merged.result.conflicts), qtext(1820), box_kind::warning);
}

void show_name_too_long(const QString& path) {
    show_box(path + QStringLiteral(":\n") + qtext(1840), QStringLiteral("Error"), box_kind::error);
}

} // namespace

QString load_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    const library_file_context naming(path);
    const load_status status = doc.load_archive_file(path.toStdString(), r);
    if (status == load_status::driver_refused)
        show_box(qtext(305), QStringLiteral("ERROR"), box_kind::error);
    else if (status == load_status::name_too_long)
        show_name_too_long(path);
    return QString::fromStdString(r.name);
}

QString save_archive_file(archive_document& doc, const QString& path) {
    file_result r;
    const library_file_context naming(path);
    // The library reports the name as given and writes it with ".ss5" when
    // it holds no dot: the history and the caption take the file written.
    std::string written;
    switch (doc.save_archive_file(path.toStdString(), r)) {
    case save_status::no_image: show_box(qtext(306), QStringLiteral("ERROR"), box_kind::error); break;
    case save_status::history: show_box(qtext(1822), qtext(1820), box_kind::information); break;
    case save_status::saved:
        written = surel::files::archive_file_name(r.name);
        import_into_history(doc.slot(), written);
        break;
    case save_status::name_too_long: show_name_too_long(path); break;
    case save_status::declined: break;
    }
    return QString::fromStdString(written);
}

void show_refresh_messages(const archive_document& doc, const refresh_result& result) {
    for (const archive_message& m : result.messages)
        show_box(QString::fromStdString(doc.texts().text(m.text)), QString::fromStdString(m.caption),
                 m.note ? box_kind::information : box_kind::error);
    if (!result.report_file_error.empty())
        show_box(QString::fromStdString(result.report_file_error), QStringLiteral("Error"), box_kind::error);
}

} // namespace tavlar
