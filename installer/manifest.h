// The record of one installation: the install path (what the program-path
// entry said), the display name and uninstall program (the uninstall entry),
// and every file, folder, type-database update, default-application line and
// settings value the installation wrote. The uninstall program removes
// these and nothing else, and only where an installation writes (see
// uninstall.h).
//
// Paths are recorded resolved (no symbolic link in them), and every file with
// the SHA-256 of the content written, so a file changed since, or a link
// re-pointed, is never taken for the installation's own.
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
        file,        // path, SHA-256 of the content written (empty: rewritten since by its owner, e.g. the settings file)
        aside,       // path, where the file found there before the installation was kept (put back by uninstall)
        mime_db,     // a type database to bring up to date after removal
        default_app, // mimeapps.list file, type, desktop id, the earlier default (empty: none)
        key,         // a settings key the installation created (removed whole)
        value,       // key, value name: a value written into a key that was there before
        install_folder, // an install path of this or an earlier installation (its files may be removed)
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
    // Records a file with the digest of what was written; a later write of the same file replaces the entry.
    void add_file(const std::filesystem::path& file, std::string digest);
    // The entry of a kind whose first field is `path`; nullptr when none.
    const manifest_entry* find(manifest_entry::kind what, const std::string& path) const;
    void add_folders(const std::vector<std::filesystem::path>& folders);
    // Entries of an earlier installation that this one does not repeat are
    // kept, so one uninstall removes both (a file or default written again
    // keeps this installation's entry).
    void take_over(const manifest& earlier);
};

// Where the manifest lives: "uninstall.manifest" in the settings folder.
std::filesystem::path manifest_file();

// Reads a manifest (also one of the first format, whose files have no
// digest); nothing when the file is missing or not a manifest.
std::optional<manifest> read_manifest(const std::filesystem::path& file);

// Writes a manifest atomically; throws std::runtime_error on failure.
void write_manifest(const std::filesystem::path& file, const manifest& m);

// Writes a whole file atomically (temporary file in the same folder, fsync,
// rename); false on failure. `mode` gives the permissions of the new file.
bool write_file_atomically(const std::filesystem::path& file, std::string_view text, unsigned mode = 0644);

// A whole (small) text file; empty when it cannot be read.
std::string read_text_file(const std::filesystem::path& file);

} // namespace installer
