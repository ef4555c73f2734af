/*
 * Carries out the installation and keeps a record from which it can be undone. The constructor
 * resolves the paths and reads the manifest of an earlier installation; after it the caller runs
 * copy_files, create_shortcuts and register_program in that order. Files it owns pass through
 * make_way, which replaces our own copies and sets foreign files aside, and are then entered in
 * record_ with a digest. Each of the three steps ends in save_record, which merges the earlier
 * manifest, so an interrupted run can still be uninstalled. The free functions edit the text of a
 * mimeapps.list without touching the disk.
 */
#include "install_steps.h"

#include "base/installed_key.h"
#include "base/settings_store.h"
#include "desktop_files.h"
#include "digest.h"
#include "run_tool.h"
#include "strings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace installer {
namespace {

// The order matters when a copy fails: if "uninst" cannot be copied, "tavlar" is already in place
// and the rest is not attempted.
constexpr listed_file k_files[] = {
    {"tavlar", true},       {"uninst", true},       {"s5tool", true},
    {"s5as31r.html", true}, {"s5as31e.html", true}, {"libsurelcom.so.3", true},
    {"std.s5t", true},      {"std_en.s5t", true},
};

// Only an absolute value counts; an unset, empty or relative one falls back to the home folder.
// Without HOME the root is used, so ".local/share" becomes "/.local/share".
std::filesystem::path env_folder(const char* name, const char* fallback_below_home) {
    if (const char* v = std::getenv(name); v && *v == '/')
        return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / fallback_below_home;
}

std::string text_in(int32_t id, uint8_t langid) { return std::string(tavlar::lang_text_in(id, langid)); }

// Lines of a key-file text, and where the [Default Applications] group starts and ends.
struct group_span {
    std::vector<std::string> lines;
    size_t begin = std::string::npos; // index of the header line
    size_t end = 0;                   // one past its last line
};

// Finds the first such group; begin stays npos when there is none. With the header at index 2, one
// entry at 3 and another "[" line at 4, begin is 2 and end is 4, so the entries run from begin + 1
// up to but not including end.
group_span find_defaults(std::string_view text) {
    group_span g;
    std::string line;
    std::istringstream in{std::string(text)};
    while (std::getline(in, line))
        g.lines.push_back(line);
    for (size_t i = 0; i < g.lines.size(); ++i) {
        if (g.lines[i] == "[Default Applications]") {
            g.begin = i;
            g.end = i + 1;
            while (g.end < g.lines.size() && !g.lines[g.end].starts_with("["))
                ++g.end;
            break;
        }
    }
    return g;
}

// Every line gets a newline, so a text whose last line had none gains one.
std::string joined(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines)
        t += l + "\n";
    return t;
}

} // namespace

std::span<const listed_file> file_list() { return k_files; }

user_folders user_folders::from_environment(std::filesystem::path desktop) {
    return {env_folder("XDG_DATA_HOME", ".local/share"), env_folder("XDG_CONFIG_HOME", ".config"),
            std::move(desktop)};
}

user_folders user_folders::resolved() const {
    // The qualified name is needed: inside this member function a plain resolved would find the
    // member, not the function that takes a path.
    return {installer::resolved(data_home), installer::resolved(config_home), installer::resolved(desktop)};
}

std::filesystem::path menu_entry_file(const user_folders& f) { return f.data_home / "applications" / desktop_id; }
std::filesystem::path mime_database(const user_folders& f) { return f.data_home / "mime"; }
std::filesystem::path mime_package_file(const user_folders& f) {
    return mime_database(f) / "packages" / mime_package_name;
}
std::filesystem::path icon_file(const user_folders& f) {
    return f.data_home / "icons/hicolor/scalable/apps" / (std::string(icon_name) + ".svg");
}
std::filesystem::path mimeapps_list(const user_folders& f) { return f.config_home / "mimeapps.list"; }

// The effective user decides, so a program running with root's rights gets the system-wide path
// whatever HOME says.
std::filesystem::path default_install_path() {
    if (::geteuid() == 0)
        return "/opt/surel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local/opt/surel";
}

namespace {

// Replaces the type's line where it stands, or puts a new one directly below the header, or
// appends a whole group when there is none. Other lines keep their order.
std::string with_default_line(std::string_view text, std::string_view type, const std::string& line) {
    group_span g = find_defaults(text);
    if (g.begin == std::string::npos) {
        // A blank line separates the new group from what stands before it, unless the text is
        // empty or already ends in a blank line.
        if (!g.lines.empty() && !g.lines.back().empty())
            g.lines.emplace_back();
        g.lines.emplace_back("[Default Applications]");
        g.lines.push_back(line);
        return joined(g.lines);
    }
    // The "=" belongs to the prefix, so a type "a/x" does not match the line of "a/xy".
    const std::string prefix = std::string(type) + "=";
    for (size_t i = g.begin + 1; i < g.end; ++i) {
        if (g.lines[i].starts_with(prefix)) {
            g.lines[i] = line;
            return joined(g.lines);
        }
    }
    g.lines.insert(g.lines.begin() + long(g.begin) + 1, line);
    return joined(g.lines);
}

} // namespace

std::string with_default_application(std::string_view text, std::string_view type, std::string_view id) {
    return with_default_line(text, type, std::string(type) + "=" + std::string(id) + ";");
}

// The value comes back as written, with any trailing ";" and further ids, so callers comparing it
// with an id must allow for both forms. An empty result can also mean a line with nothing after
// the "=".
std::string default_application(std::string_view text, std::string_view type) {
    const group_span g = find_defaults(text);
    const std::string prefix = std::string(type) + "=";
    if (g.begin != std::string::npos)
        for (size_t i = g.begin + 1; i < g.end; ++i)
            if (g.lines[i].starts_with(prefix))
                return g.lines[i].substr(prefix.size());
    return {};
}

std::string without_default_application(std::string_view text, std::string_view type, std::string_view id,
                                        std::string_view earlier) {
    group_span g = find_defaults(text);
    if (g.begin == std::string::npos)
        return std::string(text);
    // Whole lines are compared, with and without the final ";". A line where the user added a
    // second id is therefore left as it is.
    const std::string ours = std::string(type) + "=" + std::string(id);
    for (size_t i = g.begin + 1; i < g.end; ++i) {
        if (g.lines[i] == ours || g.lines[i] == ours + ";") {
            // The earlier value is written back verbatim, including its own ";", and the group
            // cannot become empty, so the clean-up below is not needed.
            if (!earlier.empty())
                return with_default_line(text, type, std::string(type) + "=" + std::string(earlier));
            g.lines.erase(g.lines.begin() + long(i));
            // The range has to shrink with the erased line: with begin 2 and end 4, removing index
            // 3 leaves end at 3, otherwise the loop below would read the next group's header.
            --g.end;
            break;
        }
    }
    bool empty = true;
    for (size_t i = g.begin + 1; i < g.end; ++i)
        empty = empty && g.lines[i].empty();
    // Undoes what with_default_line appended. From "a", a blank line, the header and our line, the
    // erased entry leaves a bare header; that goes, then the blank line, and "a" remains.
    if (empty) {
        g.lines.erase(g.lines.begin() + long(g.begin), g.lines.begin() + long(g.end));
        while (!g.lines.empty() && g.lines.back().empty())
            g.lines.pop_back();
    }
    return joined(g.lines);
}

installation::installation(install_request request) : request_(std::move(request)) {
    // Recorded resolved: a link on the way re-pointed later must not lead the uninstall elsewhere.
    request_.install_path = resolved(request_.install_path);
    for (std::filesystem::path& level : request_.created_levels)
        level = resolved(level);
    request_.folders = request_.folders.resolved();
    // Has to be read before the first save_record replaces the file. It tells make_way which files
    // are ours and supplies the default application found before the earlier installation.
    earlier_ = read_manifest(manifest_file());
    record_.install_path = request_.install_path.string();
    record_.display_name = text_in(t_display_name, request_.langid);
    // target() builds on request_.install_path, so this must follow the resolving above.
    record_.uninstall_program = target(uninstall_file).string();
    record_.langid = request_.langid;
    record_.add(manifest_entry::kind::install_folder, {request_.install_path.string()});
    record_.add_folders(request_.created_levels);
}

bool installation::program_present() const {
    // With an error code the test does not throw; a folder that cannot be read counts as no
    // program.
    std::error_code ec;
    return std::filesystem::is_regular_file(request_.source_folder / program_file, ec);
}

// Called after the folders were made, also when only some of them could be, so a partly made chain
// is recorded too.
void installation::remember_folders(const std::vector<std::filesystem::path>& made) {
    for (const std::filesystem::path& f : made)
        record_.add(manifest_entry::kind::folder, {resolved(f).string()});
}

// Returns true when the name is free or holds something that may be replaced. It does not remove
// our own old file; that is left to the caller. On false problem_ holds the reason for the user.
bool installation::make_way(const std::filesystem::path& file) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // being in the way.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return true;
    // Our own copy (this run's, or the earlier installation's and unchanged since) is simply replaced.
    for (const manifest* m : {&record_, earlier_ ? &*earlier_ : nullptr}) {
        const manifest_entry* e = m ? m->find(manifest_entry::kind::file, file.string()) : nullptr;
        // An entry without a digest is taken as ours whatever the file now contains. With a digest
        // the content must still match, so a copy the user has changed is set aside like a foreign
        // file.
        if (e && (e->fields.size() < 2 || e->fields[1].empty() || file_sha256(file) == e->fields[1]))
            return true;
    }
    // Someone else's file: kept aside under another name, put back by the uninstall program.
    const std::filesystem::path aside = file.string() + std::string(aside_suffix);
    // rename would silently replace an existing file, and with it perhaps the only copy of
    // something kept earlier, so an occupied name stops the step.
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
        problem_ = file.string() + ": " + text_in(t_in_the_way, request_.langid) + " (" + aside.string() + ")";
        return false;
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        problem_ = file.string() + ": " + text_in(t_in_the_way, request_.langid);
        return false;
    }
    // Entered only after the rename succeeded, so the record never names an aside file that was
    // not made.
    record_.add(manifest_entry::kind::aside, {file.string(), aside.string()});
    return true;
}

bool installation::copy_one(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!make_way(to))
        return false;
    // Our earlier copy is unlinked, not written over: a running program keeps its file.
    std::error_code ec;
    // The removal is also needed because copy_file, called without options, fails when the target
    // exists.
    std::filesystem::remove(to, ec);
    const bool copied = std::filesystem::copy_file(from, to, ec);
    // Even a partial copy is recorded, so the uninstall program can take it away.
    if (auto digest = file_sha256(to))
        record_.add_file(to, *digest);
    return copied;
}

// An empty result means success. Otherwise it is the name that failed, and the files after it were
// not tried.
std::optional<std::string> installation::copy_files() {
    std::optional<std::string> failed;
    problem_.clear();
    for (const listed_file& f : file_list()) {
        const std::filesystem::path from = request_.source_folder / f.name;
        const std::filesystem::path to = target(f.name);
        // equivalent gives false when the target does not exist yet, so a first installation goes
        // on to copy. A file skipped here is not entered in this run's record.
        std::error_code ec;
        // Installing into the folder the files come from: nothing to copy.
        if (std::filesystem::equivalent(from, to, ec))
            continue;
        if (!copy_one(from, to) && f.mandatory) {
            failed = f.name;
            break;
        }
    }
    // The help's pictures go with the manuals whose links name them.
    const std::filesystem::path pictures = request_.source_folder / help_pictures_folder;
    std::error_code ec;
    // A source without the pictures folder is no failure; the step is just skipped.
    if (!failed && std::filesystem::is_directory(pictures, ec) &&
        !std::filesystem::equivalent(pictures, target(help_pictures_folder), ec)) {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(pictures, ec))
            if (entry.is_regular_file(ec))
                names.push_back(entry.path().filename());
        // A directory is read in no particular order. Sorting makes the copy order, and the
        // picture named on failure, the same each time.
        std::sort(names.begin(), names.end());
        std::vector<std::filesystem::path> made;
        const bool folder_ok = make_folder(target(help_pictures_folder), made);
        remember_folders(made);
        for (const std::filesystem::path& name : names) {
            // A folder that could not be made is reported through the first picture, as
            // "screenshots/NAME".
            if (!folder_ok || !copy_one(pictures / name, target(help_pictures_folder) / name)) {
                failed = (std::filesystem::path(help_pictures_folder) / name).string();
                break;
            }
        }
    }
    // Copies made so far stay, and the record says so, whatever follows.
    save_record();
    return failed;
}

// For files whose text is made here. The entry in record_ follows the write, so a failed write
// leaves none, although folders made on the way are recorded in either case.
bool installation::write_owned_file(const std::filesystem::path& file, std::string_view text, unsigned mode) {
    std::vector<std::filesystem::path> made;
    const bool ok = make_folder(file.parent_path(), made);
    remember_folders(made);
    if (!ok)
        return false;
    // Only the parent is resolved, and only once it exists. The last name stays as it is, so that
    // make_way sees a link there rather than the file it points to.
    const std::filesystem::path at = resolved(file.parent_path()) / file.filename();
    if (!make_way(at) || !write_file_atomically(at, text, mode))
        return false;
    record_.add_file(at, sha256_hex(text));
    return true;
}

// Both entries share one text, and a failure of the menu entry does not keep the desktop entry
// from being tried.
std::vector<std::string> installation::create_shortcuts() {
    std::vector<std::string> failures;
    desktop_entry entry;
    entry.name = request_.shortcut_text;
    entry.comment = text_in(t_display_name, request_.langid);
    entry.program = target(program_file).string();
    entry.working_folder = request_.install_path.string();
    const std::string text = desktop_entry_text(entry);

    if (!write_owned_file(menu_entry_file(request_.folders), text))
        failures.emplace_back("Can not save shortcut");
    if (request_.desktop_shortcut) {
        const std::string& name = request_.shortcut_text;
        // The user's text becomes a file name here, so "a/b" would lead into a subfolder "a". The
        // menu entry has a fixed file name and needs no such check.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            failures.emplace_back("Can not create shortcut");
        else if (!write_owned_file(request_.folders.desktop / (name + ".desktop"), text, 0755))
            failures.emplace_back("Can not save shortcut");
    }
    save_record();
    return failures;
}

bool installation::register_type() {
    const std::filesystem::path mime = mime_database(request_.folders);
    if (!write_owned_file(mime_package_file(request_.folders),
                          mime_package_text(tavlar::lang_text_in(t_shortcut_text, tavlar::lang_english),
                                            tavlar::lang_text_in(t_shortcut_text, tavlar::lang_russian))))
        return false;
    // Recorded before the tool runs, because the package file is already written and the database
    // has to be rebuilt at uninstall even if the tool fails now.
    record_.add(manifest_entry::kind::mime_db, {mime.string()});
    // The tool builds its database from the packages folder, so the package file must be written
    // first. A failure here also leaves the icon unwritten.
    if (run_tool({"update-mime-database", mime.string()}) != 0)
        return false;
    return write_owned_file(icon_file(request_.folders), icon_svg());
}

bool installation::register_default_application() {
    const std::filesystem::path list = mimeapps_list(request_.folders);
    std::vector<std::filesystem::path> made;
    const bool folder_ok = make_folder(list.parent_path(), made);
    remember_folders(made);
    if (!folder_ok)
        return false;
    // This file belongs to the user, so it does not go through make_way: its text is read, one
    // line is changed and the whole is written back.
    const std::string text = read_text_file(list);
    // The default found is restored by the uninstall program; when it is
    // already ours, the one an earlier installation found still is.
    std::string earlier = default_application(text, archive_mime_type);
    if (earlier == desktop_id || earlier == std::string(desktop_id) + ";") {
        const manifest_entry* e = earlier_ ? earlier_->find(manifest_entry::kind::default_app, list.string()) : nullptr;
        // Index 3 is the earlier default in the four fields recorded below: list, type, id,
        // earlier. Without such an entry nothing is restored, rather than our own id being
        // recorded as the earlier one.
        earlier = e && e->fields.size() > 3 ? e->fields[3] : std::string();
    }
    record_.add(manifest_entry::kind::default_app,
                {list.string(), std::string(archive_mime_type), std::string(desktop_id), earlier});
    return write_file_atomically(list, with_default_application(text, archive_mime_type, desktop_id));
}

bool installation::register_settings_key() {
    using namespace tavlar::settings;
    const std::filesystem::path hive = hive_file(hive::local_machine);
    std::vector<std::filesystem::path> made;
    if (!make_folder(hive.parent_path(), made))
        return false;
    remember_folders(made);
    std::error_code ec;
    // Rewritten by the viewer later: no digest; uninstall removes it when no key is left in it.
    if (!std::filesystem::exists(hive, ec))
        record_.add_file(resolved(hive), {});
    // Must be asked before anything is written, since afterwards the key exists in any case.
    const bool key_was_there = reg_key::exists(hive::local_machine, settings_key);
    const bool same_folder = earlier_ && earlier_->install_path == request_.install_path.string();
    try {
        write_installed_key(request_.langid);
        auto key = reg_key::open(hive::local_machine, settings_key, true);
        // Reinstalling into the same folder finds its levels in place, so the count would be 0. If
        // the first run made 2 levels, the stored 2 has to stay.
        if (!same_folder)
            key->write_integer("dirdeep", int32_t(request_.created_levels.size()));
        key->write_string("desktop_s", request_.shortcut_text);
    } catch (const std::exception&) {
        return false;
    }
    // A key made by this run is recorded as a whole. In a key that was there before only the
    // values are recorded, and "dirdeep" only when this run wrote it.
    if (!key_was_there) {
        record_.add(manifest_entry::kind::key, {std::string(settings_key)});
    } else {
        for (const char* name : {"Version", "langid", "dirdeep", "desktop_s"})
            if (std::string_view(name) != "dirdeep" || !same_folder)
                record_.add(manifest_entry::kind::value, {std::string(settings_key), name});
    }
    return true;
}

bool installation::register_program() {
    bool ok = register_type();
    // The call stands before "&& ok" on purpose: with the order reversed, one failure would skip
    // the remaining registrations.
    ok = register_default_application() && ok;
    ok = register_settings_key() && ok;
    return save_record() && ok;
}

bool installation::save_record() {
    // The merge is done on a copy, so record_ keeps to this run and the closing message lists only
    // files set aside now.
    manifest m = record_;
    if (earlier_)
        m.take_over(*earlier_);
    std::vector<std::filesystem::path> made;
    if (!make_folder(manifest_file().parent_path(), made))
        return false;
    remember_folders(made);
    // m was copied before these folders were made, so they are added to it as well; the entry in
    // record_ carries them into later saves.
    for (const std::filesystem::path& f : made)
        m.add(manifest_entry::kind::folder, {resolved(f).string()});
    try {
        write_manifest(manifest_file(), m);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace installer
