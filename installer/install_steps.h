// The installation itself, without windows: copying the listed files,
// the desktop entries that stand for the shortcuts, and the registration
// (file type, default application, icon, settings key, manifest).
#pragma once

#include "folders.h"
#include "manifest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace installer {

// One file of the distribution, copied in list order.
struct listed_file {
    const char* name;
    bool mandatory;
};

// tavlar, the uninstall program, s5tool, the two manuals, the library, the standard templates.
std::span<const listed_file> file_list();

inline constexpr const char* program_file = "tavlar";
inline constexpr const char* uninstall_file = "uninst";
// The help's pictures, in a folder beside the manuals (their links say "screenshots/NAME").
inline constexpr const char* help_pictures_folder = "screenshots";
// A file found at one of the installation's names is kept under NAME + this until uninstall puts it back.
inline constexpr std::string_view aside_suffix = ".before-surel";

// Where the per-user entries go.
struct user_folders {
    std::filesystem::path data_home;   // $XDG_DATA_HOME: applications, mime, icons
    std::filesystem::path config_home; // $XDG_CONFIG_HOME: mimeapps.list
    std::filesystem::path desktop;     // the desktop folder
    // From the environment ($XDG_DATA_HOME, $XDG_CONFIG_HOME, $HOME defaults); the desktop is given.
    static user_folders from_environment(std::filesystem::path desktop);
    // The same folders with their links resolved.
    user_folders resolved() const;
};

// The per-user files and folders an installation writes.
std::filesystem::path menu_entry_file(const user_folders& folders);
std::filesystem::path mime_database(const user_folders& folders);
std::filesystem::path mime_package_file(const user_folders& folders);
std::filesystem::path icon_file(const user_folders& folders);
std::filesystem::path mimeapps_list(const user_folders& folders);

struct install_request {
    std::filesystem::path source_folder;
    std::filesystem::path install_path;
    std::string shortcut_text;
    bool desktop_shortcut = true;
    uint8_t langid = 0;
    user_folders folders;
    // Levels of the install path the installer created ("dirdeep"), parents first.
    std::vector<std::filesystem::path> created_levels;
};

// Default install path: /opt/surel for root, ~/.local/opt/surel otherwise.
std::filesystem::path default_install_path();

class installation {
  public:
    explicit installation(install_request request);

    // True when the program file is in the source folder.
    bool program_present() const;
    // Copies the listed files in list order, then the help's pictures. Stops
    // at the first mandatory file that cannot be copied and returns its name
    // (problem() says why when a file in the way could not be set aside).
    std::optional<std::string> copy_files();
    // The menu entry and (when asked) the desktop entry. Returns the messages
    // of the links that failed ("Can not create shortcut", "Can not save shortcut").
    std::vector<std::string> create_shortcuts();
    // File type, icon, default application, settings key and manifest; false
    // when any of them could not be written.
    bool register_program();

    // What has been written so far.
    const manifest& record() const { return record_; }
    // Why the last step failed, when it was not the copy or write itself; empty otherwise.
    const std::string& problem() const { return problem_; }
    // Targets of the listed files (in the install path, resolved).
    std::filesystem::path target(const char* name) const { return request_.install_path / name; }

  private:
    bool save_record();
    bool copy_one(const std::filesystem::path& from, const std::filesystem::path& to);
    bool make_way(const std::filesystem::path& file);
    void remember_folders(const std::vector<std::filesystem::path>& made);
    bool write_owned_file(const std::filesystem::path& file, std::string_view text, unsigned mode = 0644);
    bool register_type();
    bool register_default_application();
    bool register_settings_key();

    install_request request_;
    manifest record_;
    std::optional<manifest> earlier_;
    std::string problem_;
};

// Sets "type=desktop id;" in the [Default Applications] group of a mimeapps.list
// text, replacing an earlier default of that type.
std::string with_default_application(std::string_view text, std::string_view type, std::string_view id);

// The value of "type=" in [Default Applications]; empty when there is none.
std::string default_application(std::string_view text, std::string_view type);

// Removes "type=id" from [Default Applications] (another default of the type
// stays) and drops the group when it is left empty. With `earlier` (a value
// as default_application gives it) our line is replaced by "type=earlier".
std::string without_default_application(std::string_view text, std::string_view type, std::string_view id,
                                        std::string_view earlier = {});

} // namespace installer
