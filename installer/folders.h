// Folders the installer creates for an install path, so that a path that is
// given up (another path chosen, exit, missing program) can be taken back.
#pragma once

#include <filesystem>
#include <vector>

namespace installer {

class created_folders {
  public:
    // Creates a folder with the parents it lacks and remembers every level it
    // made. A folder that already exists counts as a failure with nothing made.
    bool create(const std::filesystem::path& folder);
    // Removes the remembered folders, deepest first; a folder that is not
    // empty stays (silently).
    void remove_all();
    // Removes (deepest first, when empty) the folders that are not one of the
    // given folders or one of their parents; those stay remembered.
    void keep_only_ancestors_of(const std::vector<std::filesystem::path>& folders);
    void keep_only_ancestors_of(const std::filesystem::path& folder) { keep_only_ancestors_of(std::vector{folder}); }
    // How many levels were made for the current path.
    int count() const { return int(made_.size()); }
    // The folders made, parents first.
    const std::vector<std::filesystem::path>& made() const { return made_; }

  private:
    std::vector<std::filesystem::path> made_;
};

// Creates the missing levels of a folder that the installer itself needs
// (desktop entries, icons, the type database), adding each level it makes to
// `made`. Returns false when the folder cannot be made.
bool make_folder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made);

// A path with every symbolic link and "." or ".." of its existing part
// resolved (the rest kept as given), so what is recorded still names the
// same file when a link on the way is re-pointed later.
std::filesystem::path resolved(const std::filesystem::path& path);

// True when `inner` is `outer` or lies below it (both resolved).
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer);

// An absolute, tidy form of a typed path: relative paths are taken from the
// current folder, "." and ".." resolved, a trailing "/" dropped.
std::filesystem::path tidy_path(const std::filesystem::path& typed);

} // namespace installer
