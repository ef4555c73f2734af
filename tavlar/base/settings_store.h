// The settings store: keys with sub-keys and typed values (string, integer),
// one human-readable file per hive in the settings folder. It plays the part
// of the system registry for the viewer, the device directory and the installer.
//
// File format (UTF-8, one hive per file):
//   ; comment
//   [Software\Surel\stat_3]
//   "speed"="9600"
//   "langid"=int:1
// Key paths use "\" between names; key and value names compare without regard
// to ASCII case, as the registry does. In quoted texts \\ \" and \n are escapes.
// Every change rewrites the file at once (through a temporary file and rename),
// so other processes see it and nothing is kept in memory between calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavlar::settings {

// The key of the viewer's settings, the device directory and the installer's values.
inline constexpr std::string_view settings_key = "Software\\Surel\\stat_3";

enum class hive { local_machine, current_user };

// A settings file that cannot be written, or a key that vanished under an open handle.
class settings_error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $SUREL_CONFIG_DIR when set, else ${XDG_CONFIG_HOME:-$HOME/.config}/surel.
std::filesystem::path settings_folder();

// File of a hive: "local_machine.reg" or "current_user.reg" in the settings folder.
std::filesystem::path hive_file(hive h);

// The machine's local-machine file that a user without one of their own reads:
// the first "surel/local_machine.reg" in $XDG_CONFIG_DIRS (default /etc/xdg).
// Never used while $SUREL_CONFIG_DIR is set, and never written.
std::optional<std::filesystem::path> system_hive_file(hive h);

// An open key. Reads and writes go straight to the hive file.
class reg_key {
  public:
    // Opens a key; with create, makes it (and its parents) when missing.
    // Returns nothing when the key does not exist and create is false.
    static std::optional<reg_key> open(hive h, std::string_view path, bool create = false);
    // True when the key exists (also when only its sub-keys hold values).
    static bool exists(hive h, std::string_view path);
    // Removes a key with all its sub-keys; false when it did not exist.
    static bool remove(hive h, std::string_view path);

    // Path of the key as opened.
    const std::string& path() const { return path_; }
    // True when the value exists, whatever its type.
    bool has_value(std::string_view name) const;
    // A string value; nothing when absent or stored as an integer.
    std::optional<std::string> read_string(std::string_view name) const;
    // An integer value; nothing when absent or stored as a string.
    std::optional<int32_t> read_integer(std::string_view name) const;
    // Stores a string value (replacing a value of any type).
    void write_string(std::string_view name, std::string_view value);
    // Stores an integer value (replacing a value of any type).
    void write_integer(std::string_view name, int32_t value);
    // Deletes a value; false when it did not exist.
    bool delete_value(std::string_view name);
    // Names of the direct sub-keys, in the order they were created.
    std::vector<std::string> subkey_names() const;

  private:
    reg_key(hive h, std::string path) : hive_(h), path_(std::move(path)) {}
    hive hive_;
    std::string path_;
};

} // namespace tavlar::settings
