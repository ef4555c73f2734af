/*
 * Carries out an installation from command-line options without asking anything, and offers two
 * smaller modes that only create the settings key or only write the desktop and type files. Each
 * mode checks its arguments first and returns the exit status: 0 for success, 1 for a failed step,
 * 2 for wrong usage. A full run goes through version check, folder, copying, shortcuts and
 * registration in that order and stops at the first step that fails. Progress goes to standard
 * output and errors to standard error, with many texts taken from the installer's table, which
 * must be in use beforehand.
 */
#include "unattended.h"

#include "base/installed_key.h"
#include "base/settings_store.h"
#include "desktop_files.h"
#include "install_steps.h"
#include "strings.h"
#include "user_paths.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace installer {
namespace {

void say(const std::string& line) { std::printf("%s\n", line.c_str()); }
void complain(const std::string& line) { std::fprintf(stderr, "installer: %s\n", line.c_str()); }
std::string text(int32_t id) { return std::string(tavlar::lang_text(id)); }

// Value of "--name VALUE"; nothing when absent. Sets bad when the value is missing or empty.
std::optional<QString> option_value(const QStringList& args, const QString& name, bool& bad) {
    // The first occurrence counts when an option is repeated.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= args.size() || args[at + 1].isEmpty()) {
        bad = true;
        return std::nullopt;
    }
    return args[at + 1];
}

// "--lang ru|en"; -1 on a bad value.
int language_option(const QStringList& args, bool& bad) {
    // An absent option and a faulty one both become an empty string here and give Russian; they
    // differ only in bad, so callers must test that as well as the result.
    const QString lang = option_value(args, QStringLiteral("--lang"), bad).value_or(QString());
    if (lang.isEmpty() || lang == QStringLiteral("ru"))
        return tavlar::lang_russian;
    if (lang == QStringLiteral("en"))
        return tavlar::lang_english;
    bad = true;
    return -1;
}

// Steps over the argument after an option that takes a value, so in --prefix /opt/x the path is
// not tested as an option. A value missing at the end is not noticed here; option_value finds
// that.
bool unknown_options(const QStringList& args, const QStringList& known, const QStringList& with_value) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (with_value.contains(args[i])) {
            ++i;
        } else if (!known.contains(args[i])) {
            complain("unknown argument: " + args[i].toStdString());
            return true;
        }
    }
    return false;
}

} // namespace

int run_unattended(const QStringList& args, const QString& source_folder) {
    // The two calls that follow only ever set bad to true, so an unknown argument found here is
    // not forgotten.
    bool bad = unknown_options(args, {QStringLiteral("--unattended"), QStringLiteral("--no-desktop-shortcut")},
                               {QStringLiteral("--prefix"), QStringLiteral("--lang")});
    const int language = language_option(args, bad);
    // An empty prefix is a mistake in the calling script, not a wish for the default folder.
    const std::optional<QString> prefix = option_value(args, QStringLiteral("--prefix"), bad);
    if (bad) {
        complain("usage: installer --unattended [--prefix DIR] [--lang ru|en] [--no-desktop-shortcut]");
        return 2;
    }
    // The language is -1 only together with bad, so the cast gets a real id. The calls of text()
    // below depend on it.
    tavlar::set_langid(uint8_t(language));

    // With no registered version the whole block is skipped. A newer one ends the run; the same or
    // an older one lets it go on, printing the question with the answer yes.
    if (auto v = tavlar::settings::registered_version()) {
        if (*v > tavlar::settings::installed_version_number) {
            complain(text(t_newer_kept));
            return 1;
        }
        say(text(*v == tavlar::settings::installed_version_number ? t_same_found : t_older_found) + " -> yes");
    }

    install_request request;
    request.source_folder = source_folder.toStdString();
    request.install_path = tidy_path(prefix ? std::filesystem::path(prefix->toStdString()) : default_install_path());
    request.shortcut_text = text(t_shortcut_text);
    request.desktop_shortcut = !args.contains(QStringLiteral("--no-desktop-shortcut"));
    request.langid = uint8_t(language);
    request.folders = current_user_folders();

    created_folders created;
    std::error_code ec;
    if (!std::filesystem::is_directory(request.install_path, ec)) {
        if (!created.create(request.install_path)) {
            complain(text(t_cannot_create) + ": " + request.install_path.string());
            return 1;
        }
        say("created " + request.install_path.string());
    }
    request.created_levels = created.made();
    installation job(request);
    // Checked before copying starts, while the folders created above are all there is to undo.
    if (!job.program_present()) {
        complain(text(t_program_not_found) + ": " + (request.source_folder / program_file).string());
        created.remove_all();
        return 1;
    }
    if (auto failed = job.copy_files()) {
        complain(text(t_cannot_copy) + ": " + *failed);
        if (!job.problem().empty())
            complain(job.problem());
        return 1;
    }
    // Files whose path starts with this are reported as copied here and left out of the later
    // loop, which prints the others as wrote.
    const std::string in_folder = job.target("").string();
    for (const manifest_entry& e : job.record().entries)
        if (e.what == manifest_entry::kind::file && e.fields[0].starts_with(in_folder))
            say("copied " + e.fields[0]);
    const std::vector<std::string> link_failures = job.create_shortcuts();
    for (const std::string& message : link_failures)
        complain(message);
    if (!link_failures.empty() && !job.problem().empty())
        complain(job.problem());
    if (!link_failures.empty())
        return 1;
    if (!job.register_program()) {
        complain(text(t_cannot_register));
        if (!job.problem().empty())
            complain(job.problem());
        return 1;
    }
    // A second walk, now that the shortcuts and the registration have run. For a file set aside,
    // field 0 is its old path and field 1 where it is kept; for a default application, field 1 is
    // the type and field 2 the desktop id.
    for (const manifest_entry& e : job.record().entries) {
        if (e.what == manifest_entry::kind::file && !e.fields[0].starts_with(in_folder))
            say("wrote " + e.fields[0]);
        else if (e.what == manifest_entry::kind::aside)
            say(text(t_set_aside) + ": " + e.fields[0] + " -> " + e.fields[1]);
        else if (e.what == manifest_entry::kind::default_app)
            say("default application of " + e.fields[1] + ": " + e.fields[2]);
    }
    say("settings key " + std::string(tavlar::settings::settings_key) + " in " +
        tavlar::settings::hive_file(tavlar::settings::hive::local_machine).string());
    say("uninstall record " + manifest_file().string());
    say(text(t_finished));
    return 0;
}

int create_settings_key(const QStringList& args) {
    bool bad = unknown_options(args, {QStringLiteral("--create-settings-key")}, {QStringLiteral("--lang")});
    const int language = language_option(args, bad);
    if (bad) {
        complain("usage: installer --create-settings-key [--lang ru|en]");
        return 2;
    }
    using namespace tavlar::settings;
    const std::string where = hive_file(hive::local_machine).string();
    try {
        // An existing key is left as it is and counts as success, so the call can be repeated;
        // --lang then has no effect.
        if (reg_key::exists(hive::local_machine, settings_key)) {
            say("the settings key " + std::string(settings_key) + " is already in " + where);
            return 0;
        }
        write_installed_key(uint8_t(language));
    } catch (const std::exception& e) {
        complain(e.what());
        return 1;
    }
    say("created the settings key " + std::string(settings_key) + " in " + where + " (as the installer does)");
    return 0;
}

int write_system_files(const QStringList& args) {
    if (args.size() != 2) {
        complain("usage: installer --write-system-files DIR");
        return 2;
    }
    const std::filesystem::path dir = args[1].toStdString();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    using tavlar::lang_english;
    using tavlar::lang_russian;
    desktop_entry entry;
    // Both languages are asked for explicitly, because the entry carries both at once and this
    // mode sets no language id.
    entry.name = tavlar::lang_text_in(t_shortcut_text, lang_english);
    entry.name_ru = tavlar::lang_text_in(t_shortcut_text, lang_russian);
    entry.comment = tavlar::lang_text_in(t_display_name, lang_english);
    entry.comment_ru = tavlar::lang_text_in(t_display_name, lang_russian);
    entry.program = program_file;
    // The second file is written only if the first succeeded, so status 1 can leave the desktop
    // entry alone in place. A folder that could not be created also shows up here, as a failed
    // write.
    const bool ok = write_file_atomically(dir / desktop_id, desktop_entry_text(entry)) &&
                    write_file_atomically(dir / mime_package_name,
                                          mime_package_text(tavlar::lang_text_in(t_shortcut_text, lang_english),
                                                            tavlar::lang_text_in(t_shortcut_text, lang_russian)));
    if (!ok)
        complain("cannot write into " + dir.string());
    return ok ? 0 : 1;
}

} // namespace installer
