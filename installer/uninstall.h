// Removal of what an installation's manifest lists, and only where an
// installation writes: a file goes when it lies in the install folder or is
// one of the per-user files the installer makes (menu and desktop entries,
// type package, icon, its settings file) and still holds what was written.
// Anything else the manifest names is left alone and reported.
#pragma once

#include "install_steps.h"
#include "manifest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace installer {

struct uninstall_result {
    std::vector<std::string> removed;          // what went, for the unattended report
    std::vector<std::string> failed;           // what could not be removed
    std::vector<std::string> kept;             // files changed since, or no longer at their installed place
    std::vector<std::string> ignored;          // manifest lines naming a place no installation writes
    std::vector<std::string> put_back;         // files that were there before the installation, back at their names
    std::vector<std::string> left_on_purpose;  // the user's data: "what: where"
};

// Removes the settings values and keys, restores the default application,
// removes the files (putting back those kept aside), rebuilds the type
// database, removes the folders the installation made when they are empty,
// and finally the manifest file. `folders` are the user's folders now;
// `default_archives` is the viewer's archive folder when none was chosen.
uninstall_result uninstall(const manifest& m, const std::filesystem::path& manifest_path, const user_folders& folders,
                           const std::filesystem::path& default_archives = {});

} // namespace installer
