#include "uninstall.h"

#include "base/settings_store.h"
#include "install_steps.h"
#include "run_tool.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace installer {
namespace {

using kind = manifest_entry::kind;
namespace fs = std::filesystem;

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

bool listed_folder(const manifest& m, const fs::path& folder) {
    return std::any_of(m.entries.begin(), m.entries.end(), [&](const manifest_entry& e) {
        return e.what == kind::folder && fs::path(e.fields[0]) == folder;
    });
}

} // namespace

uninstall_result uninstall(const manifest& m, const fs::path& manifest_path) {
    using namespace tavlar::settings;
    uninstall_result r;
    for (const manifest_entry& e : m.entries) {
        if (e.what == kind::key) {
            reg_key::remove(hive::local_machine, e.fields[0]);
            r.removed.push_back("settings key " + e.fields[0]);
        } else if (e.what == kind::value && e.fields.size() == 2) {
            if (auto key = reg_key::open(hive::local_machine, e.fields[0]))
                key->delete_value(e.fields[1]);
            r.removed.push_back("settings value " + e.fields[0] + "\\" + e.fields[1]);
        }
    }
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::default_app || e.fields.size() != 3)
            continue;
        const fs::path list = e.fields[0];
        const std::string text = without_default_application(read_text_file(list), e.fields[1], e.fields[2]);
        std::error_code ec;
        const bool ok = only_blanks(text) ? fs::remove(list, ec) || !fs::exists(list)
                                          : write_file_atomically(list, text);
        (ok ? r.removed : r.failed).push_back("default application of " + e.fields[1] + " in " + list.string());
    }
    const fs::path hive = hive_file(hive::local_machine);
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::file)
            continue;
        const fs::path file = e.fields[0];
        if (file == hive && !hive_without_keys(file))
            continue;
        std::error_code ec;
        if (fs::remove(file, ec) || !fs::exists(fs::symlink_status(file, ec)))
            r.removed.push_back(file.string());
        else
            r.failed.push_back(file.string());
    }
    for (const manifest_entry& e : m.entries) {
        if (e.what != kind::mime_db)
            continue;
        const fs::path db = e.fields[0];
        std::error_code ec;
        const bool no_types_left = fs::is_empty(db / "packages", ec) || !fs::exists(db / "packages");
        if (no_types_left && listed_folder(m, db)) {
            // The database folder was the installation's: what is left in it was generated from our type.
            fs::remove_all(db, ec);
            r.removed.push_back(db.string());
        } else if (run_tool({"update-mime-database", db.string()}) != 0) {
            r.failed.push_back("update-mime-database " + db.string());
        }
    }
    std::error_code ec;
    fs::remove(manifest_path, ec);
    std::vector<fs::path> folders;
    for (const manifest_entry& e : m.entries)
        if (e.what == kind::folder)
            folders.emplace_back(e.fields[0]);
    // Deepest first; a folder that still holds something (the user's files) stays.
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    for (const fs::path& f : folders)
        if (::rmdir(f.c_str()) == 0)
            r.removed.push_back(f.string() + "/");
    return r;
}

} // namespace installer
