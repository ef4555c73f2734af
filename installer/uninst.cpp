// The uninstall program: removes what the installation's manifest lists.
// "uninst --unattended" does it without windows and prints what it removed,
// what it kept and why, and the user's data it left on purpose.
#include "ui/common/archive_folder.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "manifest.h"
#include "qt_texts.h"
#include "strings.h"
#include "uninstall.h"
#include "user_paths.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

namespace {

// Copies the looked-up text into a string of its own, so callers can append to it or take c_str()
// for printf.
std::string text(int32_t id) { return std::string(tavlar::lang_text(id)); }

// Both modes remove through this one call. The user's folders are looked up now, not taken from
// the manifest, so uninstall() can check the recorded paths against them.
installer::uninstall_result uninstall_now(const installer::manifest& record, const std::filesystem::path& file) {
    return installer::uninstall(record, file, installer::current_user_folders(),
                                tavlar::default_archive_folder().toStdString());
}

// The report past the removed lines: groups under their heading, one path a line.
std::string notes(const installer::uninstall_result& r) {
    std::string out;
    // Pointers avoid copying the lists; the order here is the order in the report. Failures are
    // not among the groups because each mode in main shows them its own way.
    const std::pair<int32_t, const std::vector<std::string>*> groups[] = {
        {installer::t_put_back, &r.put_back},
        {installer::t_kept_changed, &r.kept},
        {installer::t_ignored_line, &r.ignored},
        {installer::t_left_on_purpose, &r.left_on_purpose},
    };
    for (const auto& [id, lines] : groups) {
        if (lines->empty())
            continue;
        out += text(id) + ":\n";
        for (const std::string& line : *lines)
            out += "  " + line + "\n";
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    installer::use_installer_texts();
    // The option counts only as the sole argument: with a second one argc is 3, this is false, and
    // the usage text with exit code 2 follows. No argument at all means the windowed mode.
    const bool unattended = argc == 2 && std::string_view(argv[1]) == "--unattended";
    if (argc > 1 && !unattended) {
        std::fprintf(stderr, "usage: uninst [--unattended]\n");
        return 2;
    }
    const auto file = installer::manifest_file();
    const auto record = installer::read_manifest(file);
    // Done before the modes part, so that both speak the language of the installation. Without a
    // manifest the language stays as it was.
    if (record)
        tavlar::set_langid(record->langid);
    if (unattended) {
        // A QCoreApplication needs no display, so this mode also runs from a script outside a
        // graphical session.
        QCoreApplication app(argc, argv); // for finding the desktop folder
        if (!record) {
            std::fprintf(stderr, "uninst: %s (%s)\n", text(installer::t_nothing_installed).c_str(), file.c_str());
            return 1;
        }
        const installer::uninstall_result r = uninstall_now(*record, file);
        for (const std::string& line : r.removed)
            std::printf("removed %s\n", line.c_str());
        for (const std::string& line : r.failed)
            std::fprintf(stderr, "uninst: %s: %s\n", text(installer::t_cannot_remove).c_str(), line.c_str());
        std::printf("%s", notes(r).c_str());
        if (r.failed.empty())
            std::printf("%s\n", text(installer::t_uninstalled).c_str());
        // Only failures make the exit code 1; files kept or manifest lines ignored are printed
        // above but still count as success.
        return r.failed.empty() ? 0 : 1;
    }
    QApplication app(argc, argv);
    installer::use_qt_texts(tavlar::langid());
    using tavlar::box_kind;
    using tavlar::qtext;
    if (!record) {
        tavlar::show_box(qtext(installer::t_nothing_installed), QStringLiteral("Error"), box_kind::error);
        return 1;
    }
    // Up to here the manifest has only been read, so any answer other than Yes leaves the
    // installation whole and exits with 0.
    if (tavlar::show_box(qtext(installer::t_uninstall_question), qtext(installer::t_uninstall_caption),
                         box_kind::question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return 0;
    const installer::uninstall_result r = uninstall_now(*record, file);
    const QString report = QString::fromStdString(notes(r));
    // One failure is enough to show the error box instead of the success box; the notes on kept
    // and ignored items follow in either.
    if (!r.failed.empty()) {
        QString list;
        for (const std::string& line : r.failed)
            list += QLatin1Char('\n') + QString::fromStdString(line);
        tavlar::show_box(qtext(installer::t_cannot_remove) + QLatin1Char(':') + list + QStringLiteral("\n\n") + report,
                         QStringLiteral("Error"), box_kind::error);
        return 1;
    }
    tavlar::show_box(qtext(installer::t_uninstalled) + QStringLiteral("\n\n") + report, QStringLiteral("OK"),
                     box_kind::information);
    return 0;
}
