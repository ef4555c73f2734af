// Removal of what an installation's manifest lists, and nothing else.
#pragma once

#include "manifest.h"

#include <filesystem>
#include <string>
#include <vector>

namespace installer {

struct uninstall_result {
    std::vector<std::string> removed; // what went, for the unattended report
    std::vector<std::string> failed;  // what could not be removed
};

// Removes the settings values and keys, the default-application line, the
// files, brings the type database up to date, removes the folders the
// installation made when they are empty, and finally the manifest file.
uninstall_result uninstall(const manifest& m, const std::filesystem::path& manifest_path);

} // namespace installer
