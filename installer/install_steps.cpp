#include "install_steps.h"

#include "base/installed_key.h"
#include "base/settings_store.h"
#include "desktop_files.h"
#include "run_tool.h"
#include "strings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace installer {
namespace {

constexpr listed_file k_files[] = {
    {"tavlar", true},       {"uninst", true},           {"s5as31r.html", true},
    {"s5as31e.html", true}, {"libsurelcom.so.3", true}, {"std.s5t", true},
    {"std_en.s5t", true},
};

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

std::filesystem::path default_install_path() {
    if (::geteuid() == 0)
        return "/opt/surel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".local/opt/surel";
}

std::string with_default_application(std::string_view text, std::string_view type, std::string_view id) {
    group_span g = find_defaults(text);
    const std::string line = std::string(type) + "=" + std::string(id) + ";";
    if (g.begin == std::string::npos) {
        if (!g.lines.empty() && !g.lines.back().empty())
            g.lines.emplace_back();
        g.lines.emplace_back("[Default Applications]");
        g.lines.push_back(line);
        return joined(g.lines);
    }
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

std::string without_default_application(std::string_view text, std::string_view type, std::string_view id) {
    group_span g = find_defaults(text);
    if (g.begin == std::string::npos)
        return std::string(text);
    const std::string ours = std::string(type) + "=" + std::string(id);
    for (size_t i = g.begin + 1; i < g.end; ++i) {
        if (g.lines[i] == ours || g.lines[i] == ours + ";") {
            g.lines.erase(g.lines.begin() + long(i));
            --g.end;
            break;
        }
    }
    bool empty = true;
    for (size_t i = g.begin + 1; i < g.end; ++i)
        empty = empty && g.lines[i].empty();
    if (empty) {
        g.lines.erase(g.lines.begin() + long(g.begin), g.lines.begin() + long(g.end));
        while (!g.lines.empty() && g.lines.back().empty())
            g.lines.pop_back();
    }
    return joined(g.lines);
}

installation::installation(install_request request) : request_(std::move(request)) {
    earlier_ = read_manifest(manifest_file());
    record_.install_path = request_.install_path.string();
    record_.display_name = text_in(t_display_name, request_.langid);
    record_.uninstall_program = target(uninstall_file).string();
    record_.langid = request_.langid;
    record_.add_folders(request_.created_levels);
}

bool installation::program_present() const {
    std::error_code ec;
    return std::filesystem::is_regular_file(request_.source_folder / program_file, ec);
}

std::optional<std::string> installation::copy_files() {
    std::optional<std::string> failed;
    for (const listed_file& f : file_list()) {
        const std::filesystem::path from = request_.source_folder / f.name;
        const std::filesystem::path to = target(f.name);
        std::error_code ec;
        // Installing into the folder the files come from: deleting the target would lose the source.
        if (std::filesystem::equivalent(from, to, ec))
            continue;
        std::filesystem::remove(to, ec);
        record_.add_file(to);
        std::filesystem::copy_file(from, to, ec);
        if (ec && f.mandatory) {
            failed = f.name;
            break;
        }
    }
    // Copies made so far stay, and the record says so, whatever follows.
    save_record();
    return failed;
}

bool installation::write_owned_file(const std::filesystem::path& file, std::string_view text, unsigned mode) {
    std::vector<std::filesystem::path> made;
    const bool ok = make_folder(file.parent_path(), made);
    record_.add_folders(made);
    if (!ok)
        return false;
    record_.add_file(file);
    return write_file_atomically(file, text, mode);
}

std::vector<std::string> installation::create_shortcuts() {
    std::vector<std::string> failures;
    desktop_entry entry;
    entry.name = request_.shortcut_text;
    entry.comment = text_in(t_display_name, request_.langid);
    entry.program = target(program_file).string();
    entry.working_folder = request_.install_path.string();
    const std::string text = desktop_entry_text(entry);

    if (!write_owned_file(request_.folders.data_home / "applications" / desktop_id, text))
        failures.emplace_back("Can not save shortcut");
    if (request_.desktop_shortcut) {
        const std::string& name = request_.shortcut_text;
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            failures.emplace_back("Can not create shortcut");
        else if (!write_owned_file(request_.folders.desktop / (name + ".desktop"), text, 0755))
            failures.emplace_back("Can not save shortcut");
    }
    save_record();
    return failures;
}

bool installation::register_type() {
    const std::filesystem::path mime = request_.folders.data_home / "mime";
    if (!write_owned_file(mime / "packages" / mime_package_name,
                          mime_package_text(tavlar::lang_text_in(t_shortcut_text, tavlar::lang_english),
                                            tavlar::lang_text_in(t_shortcut_text, tavlar::lang_russian))))
        return false;
    record_.add(manifest_entry::kind::mime_db, {mime.string()});
    if (run_tool({"update-mime-database", mime.string()}) != 0)
        return false;
    return write_owned_file(request_.folders.data_home / "icons/hicolor/scalable/apps" /
                                (std::string(icon_name) + ".svg"),
                            icon_svg());
}

bool installation::register_default_application() {
    const std::filesystem::path list = request_.folders.config_home / "mimeapps.list";
    std::vector<std::filesystem::path> made;
    const bool folder_ok = make_folder(list.parent_path(), made);
    record_.add_folders(made);
    if (!folder_ok)
        return false;
    record_.add(manifest_entry::kind::default_app, {list.string(), std::string(archive_mime_type), std::string(desktop_id)});
    return write_file_atomically(list, with_default_application(read_text_file(list), archive_mime_type, desktop_id));
}

bool installation::register_settings_key() {
    using namespace tavlar::settings;
    const std::filesystem::path hive = hive_file(hive::local_machine);
    std::vector<std::filesystem::path> made;
    if (!make_folder(hive.parent_path(), made))
        return false;
    record_.add_folders(made);
    std::error_code ec;
    if (!std::filesystem::exists(hive, ec))
        record_.add_file(hive);
    const bool key_was_there = reg_key::exists(hive::local_machine, settings_key);
    const bool same_folder = earlier_ && earlier_->install_path == request_.install_path.string();
    try {
        write_installed_key(request_.langid);
        auto key = reg_key::open(hive::local_machine, settings_key, true);
        if (!same_folder)
            key->write_integer("dirdeep", int32_t(request_.created_levels.size()));
        key->write_string("desktop_s", request_.shortcut_text);
    } catch (const std::exception&) {
        return false;
    }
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
    ok = register_default_application() && ok;
    ok = register_settings_key() && ok;
    return save_record() && ok;
}

bool installation::save_record() {
    manifest m = record_;
    if (earlier_)
        m.take_over(*earlier_);
    std::vector<std::filesystem::path> made;
    if (!make_folder(manifest_file().parent_path(), made))
        return false;
    record_.add_folders(made);
    m.add_folders(made);
    try {
        write_manifest(manifest_file(), m);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace installer
