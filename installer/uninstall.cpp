/*
 * Takes an installation apart by walking its manifest once for each kind of entry. install_places
 * works out from the user's present folders which recorded paths may be touched; the steps for
 * files, folders and the type database ask it before acting and sort each outcome into the lists
 * of uninstall_result. The order of the steps matters: settings go before files, because the
 * settings file is deleted only once it holds no keys, and files go before folders, because a
 * folder is deleted only when empty.
 */
#include "uninstall.h"

#include "base/settings_store.h"
#include "base/viewer_settings.h"
#include "desktop_files.h"
#include "digest.h"
#include "folders.h"
#include "run_tool.h"
#include "strings.h"

#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace installer {
namespace {

using kind = manifest_entry::kind;
namespace fs = std::filesystem;

// An empty text counts as blank too, so a list whose last line was taken out is deleted, not left
// as an empty file.
bool only_blanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
}

// The settings file may hold keys the installation did not write only when
// they were there before; a file left without keys was the installation's own.
bool hive_without_keys(const fs::path& file) {
    std::istringstream in(read_text_file(file));
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("["))
            return false;
    return true;
}

// Looks at the name itself without following a link, so a link whose target is gone still counts
// as present and its name as taken.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string text(int32_t id) { return std::string(tavlar::lang_text(id)); }

// Where an installation writes, as the user's folders are now (all resolved).
class install_places {
  public:
    // Gathers the install path and every install_folder entry of the manifest. For example, "/" is
    // absolute but has no relative part and is dropped, while "/opt/x" is accepted. If none is
    // accepted, file() still allows the per-user files.
    install_places(const manifest& m, const user_folders& folders)
        : folders_(folders.resolved()), hive_(resolved(tavlar::settings::hive_file(tavlar::settings::hive::local_machine))) {
        std::vector<std::string> paths = {m.install_path};
        for (const manifest_entry& e : m.entries)
            if (e.what == kind::install_folder)
                paths.push_back(e.fields[0]);
        for (const std::string& p : paths) {
            const fs::path install = resolved(p);
            // A root or relative folder would make "lies in the install folder" mean everything.
            if (!p.empty() && install.is_absolute() && install.has_relative_path())
                installs_.push_back(install);
        }
    }

    const fs::path& hive() const { return hive_; }

    // The install folder itself is not a file, hence the inequality. On the desktop any .desktop
    // entry directly in the folder passes, whatever its name; the digest check in remove_files
    // then decides whether it is the installed one.
    bool file(const fs::path& f) const {
        for (const fs::path& install : installs_)
            if (f != install && within(f, install))
                return true;
        if (f == hive_ || f == menu_entry_file(folders_) || f == mime_package_file(folders_) || f == icon_file(folders_))
            return true;
        return f.parent_path() == folders_.desktop && f.extension() == ".desktop";
    }

    // A folder the installation may have made: the install folder, a folder
    // in it, or a level on the way to one of the places it writes.
    bool folder(const fs::path& f) const {
        // Both directions count: with the install folder /home/u/apps/x, the folders
        // /home/u/apps/x/lib and /home/u/apps both pass. Such a parent may be in use by others,
        // which is why uninstall() removes folders only when empty.
        for (const fs::path& install : installs_)
            if (within(f, install) || within(install, f))
                return true;
        // The loop takes the parent of each path, so the made-up name "x" makes the desktop folder
        // itself one of the places.
        for (const fs::path& p : {menu_entry_file(folders_), mime_package_file(folders_), icon_file(folders_),
                                  mimeapps_list(folders_), hive_, folders_.desktop / "x"})
            if (within(p.parent_path(), f))
                return true;
        return false;
    }

    bool mimeapps(const fs::path& f) const { return f == mimeapps_list(folders_); }
    bool mime_db(const fs::path& f) const { return f == mime_database(folders_); }

  private:
    user_folders folders_;
    fs::path hive_;
    std::vector<fs::path> installs_;
};

// The file is still where it was installed: no link on its way was re-pointed since.
bool still_in_place(const fs::path& file) { return resolved(file.parent_path()) / file.filename() == file; }

void remove_settings(const manifest& m, uninstall_result& r) {
    using namespace tavlar::settings;
    for (const manifest_entry& e : m.entries) {
        // Only the exact key settings_key qualifies; a key below it is reported as ignored just
        // like a foreign one.
        if ((e.what == kind::key || e.what == kind::value) && e.fields[0] != settings_key) {
            r.ignored.push_back("settings key " + e.fields[0]);
        } else if (e.what == kind::key) {
            reg_key::remove(hive::local_machine, e.fields[0]);
            r.removed.push_back("settings key " + e.fields[0]);
        } else if (e.what == kind::value && e.fields.size() == 2) {
            if (auto key = reg_key::open(hive::local_machine, e.fields[0]))
                key->delete_value(e.fields[1]);
            r.removed.push_back("settings value " + e.fields[0] + "\\" + e.fields[1]);
        }
    }
}

// Takes the installation's default for the archive type out of the list, putting back the earlier
// one from the optional fourth field. An entry with fewer than three fields is skipped without a
// report.
void restore_default_application(const manifest& m, const install_places& places, uninstall_result& r) {
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::default_app || e.fields.size() < 3)
            continue;
        const fs::path list = e.fields[0];
        if (!places.mimeapps(list) || e.fields[1] != archive_mime_type) {
            r.ignored.push_back("default application of " + e.fields[1] + " in " + list.string());
            continue;
        }
        const std::string earlier = e.fields.size() > 3 ? e.fields[3] : std::string();
        const std::string before = read_text_file(list);
        const std::string text = without_default_application(before, e.fields[1], e.fields[2], earlier);
        if (text == before)
            continue; // someone else's default since then stays
        std::error_code ec;
        // fs::remove returns false both on failure and when there was nothing to remove; the
        // exists check tells the two apart, so a list already gone counts as success.
        const bool ok = only_blanks(text) ? fs::remove(list, ec) || !fs::exists(list)
                                          : write_file_atomically(list, text);
        const std::string what = "default application of " + e.fields[1] + " in " + list.string();
        (ok ? r.removed : r.failed).push_back(earlier.empty() || !ok ? what : what + " (back to " + earlier + ")");
    }
}

// Works in two passes: the first deletes the installed files, the second renames those set aside
// back to their old names, which must be free by then.
void remove_files(const manifest& m, const install_places& places, uninstall_result& r) {
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::file)
            continue;
        const fs::path file = e.fields[0];
        if (!places.file(file)) {
            r.ignored.push_back(file.string());
            continue;
        }
        if (!present(file))
            continue;
        // The settings file is exempt from the digest check, since removing the settings has just
        // changed it. It goes only when no key is left; otherwise it stays without a report.
        if (file == places.hive()) {
            if (!hive_without_keys(file))
                continue;
        } else {
            const std::string digest = e.fields.size() > 1 ? e.fields[1] : std::string();
            // Without a recorded digest nothing proves the file is the installed one, so it is
            // kept. If /home/u/apps has become a link to /mnt/apps, the recorded /home/u/apps/f
            // now resolves to /mnt/apps/f and is kept as well.
            if (digest.empty() || !still_in_place(file) || file_sha256(file) != digest) {
                r.kept.push_back(file.string());
                continue;
            }
        }
        std::error_code ec;
        (fs::remove(file, ec) ? r.removed : r.failed).push_back(file.string());
    }
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::aside || e.fields.size() != 2)
            continue;
        const fs::path file = e.fields[0];
        const fs::path aside = e.fields[1];
        // The two names may differ only by the suffix, so the rename can undo nothing but a
        // setting aside of that same file. It also needs the old name to be free, because rename()
        // silently replaces an existing file; if a changed file was kept there, the copy set aside
        // stays and is reported as kept.
        if (!places.file(file) || aside.string() != file.string() + std::string(aside_suffix)) {
            r.ignored.push_back(aside.string());
        } else if (present(aside) && !present(file) && still_in_place(file)) {
            (::rename(aside.c_str(), file.c_str()) == 0 ? r.put_back : r.failed).push_back(file.string());
        } else if (present(aside)) {
            r.kept.push_back(aside.string());
        }
    }
}

// The user's data the uninstall program never touches: the archive folder
// (read before the settings key goes), the settings folder, the recent-file list.
std::vector<std::pair<int32_t, fs::path>> users_data(const manifest& m, const fs::path& default_archives) {
    // These are candidates only: uninstall() names those that still exist after the removal. An
    // archive folder chosen in the settings wins over the default, and if both are empty no
    // archive line is made.
    std::vector<std::pair<int32_t, fs::path>> out;
    if (const auto s = tavlar::read_viewer_settings(); s && s->arcdir && !s->arcdir->empty())
        out.emplace_back(t_archives, *s->arcdir);
    else if (!default_archives.empty())
        out.emplace_back(t_archives, default_archives);
    const fs::path settings = tavlar::settings::settings_folder();
    out.emplace_back(t_settings, settings);
    out.emplace_back(t_recent_list, fs::path(m.install_path) / "tavlexs.ini");
    out.emplace_back(t_recent_list, settings / "tavlexs.ini");
    return out;
}

} // namespace

uninstall_result uninstall(const manifest& m, const fs::path& manifest_path, const user_folders& folders,
                           const fs::path& default_archives) {
    const install_places places(m, folders);
    uninstall_result r;
    const auto data = users_data(m, default_archives);
    remove_settings(m, r);
    restore_default_application(m, places, r);
    remove_files(m, places, r);
    // The type database is shared with every other program: rebuilt without our type, never removed.
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::mime_db)
            continue;
        // The type package went in remove_files, so the rebuild no longer finds it. A database
        // folder that does not exist needs no rebuild and is passed over.
        const fs::path db = e.fields[0];
        std::error_code ec;
        if (!places.mime_db(db))
            r.ignored.push_back(db.string());
        else if (fs::is_directory(db, ec) && run_tool({"update-mime-database", db.string()}) != 0)
            r.failed.push_back("update-mime-database " + db.string());
    }
    std::error_code ec;
    // Goes before the folders, since a manifest lying in one of them would keep it from being
    // empty.
    fs::remove(manifest_path, ec);
    // Collected first so they can be sorted by length: a folder's path is longer than its
    // parent's, so /a/b/c (6 characters) goes before /a/b (4), which may be empty only then.
    std::vector<fs::path> made;
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::folder)
            continue;
        if (places.folder(e.fields[0]))
            made.emplace_back(e.fields[0]);
        else
            r.ignored.push_back(e.fields[0] + "/");
    }
    // Deepest first; a folder that still holds something (the user's files, the rebuilt type database) stays.
    std::sort(made.begin(), made.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    // rmdir refuses a folder that is not empty; that is expected here and is not reported as a
    // failure.
    for (const fs::path& f : made)
        if (::rmdir(f.c_str()) == 0)
            r.removed.push_back(f.string() + "/");
    // Named so the user can find them (what is still there).
    for (const auto& [what, where] : data)
        if (present(where))
            r.left_on_purpose.push_back(text(what) + ": " + where.string());
    return r;
}

} // namespace installer
