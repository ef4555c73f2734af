// The record of one installation: the install path (what the program-path
// entry said), the display name and uninstall program (the uninstall entry),
// and every file, folder, type-database update, default-application line and
// settings value the installation wrote. The uninstall program removes
// exactly these and nothing else.
//
// File: UTF-8 lines "kind<TAB>field<TAB>field..."; in fields \\, \t and \n are escapes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace installer {

struct manifest_entry {
    enum class kind {
        folder,      // a folder made by the installation (removed when empty)
        file,        // a file written by the installation
        mime_db,     // a type database to bring up to date after removal
        default_app, // mimeapps.list file, type, desktop id
        key,         // a settings key the installation created (removed whole)
        value,       // key, value name: a value written into a key that was there before
    };
    kind what;
    std::vector<std::string> fields;
    bool operator==(const manifest_entry&) const = default;
};

struct manifest {
    std::string install_path;
    std::string display_name;
    std::string uninstall_program;
    uint8_t langid = 0;
    std::vector<manifest_entry> entries;

    // Adds an entry unless the same one is there.
    void add(manifest_entry::kind what, std::vector<std::string> fields);
    void add_file(const std::filesystem::path& file) { add(manifest_entry::kind::file, {file.string()}); }
    void add_folders(const std::vector<std::filesystem::path>& folders);
    // Entries of an earlier installation that this one does not repeat are
    // kept, so one uninstall removes both.
    void take_over(const manifest& earlier);
};

// Where the manifest lives: "uninstall.manifest" in the settings folder.
std::filesystem::path manifest_file();

// Reads a manifest; nothing when the file is missing or not a manifest.
std::optional<manifest> read_manifest(const std::filesystem::path& file);

// Writes a manifest atomically; throws std::runtime_error on failure.
void write_manifest(const std::filesystem::path& file, const manifest& m);

// Writes a whole file atomically (temporary file in the same folder, fsync,
// rename); false on failure. `mode` gives the permissions of the new file.
bool write_file_atomically(const std::filesystem::path& file, std::string_view text, unsigned mode = 0644);

// A whole (small) text file; empty when it cannot be read.
std::string read_text_file(const std::filesystem::path& file);

} // namespace installer
