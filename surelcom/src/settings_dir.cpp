/*
 * Locates files in the settings folder and looks up single values in name=value text, reading the
 * file afresh on each call.
 */
#include "settings_dir.h"

#include "surel_files/input_file.h"
#include "surel_files/settings_folder.h"

#include <sstream>

namespace surel {
namespace {

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // A non-blank character exists here, so this search cannot fail.
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

} // namespace

std::string settings_dir() { return files::settings_folder(); }

std::string settings_file(const std::string& name) { return settings_dir() + "/" + name; }

std::string surelcom_ini_path() { return settings_file("surelcom.ini"); }

std::optional<std::string> read_ini_value(const std::string& path, const std::string& name) {
    std::istringstream in;
    try {
        in.str(files::read_file_text(path, kMaxSettingsFileBytes));
    } catch (const files::file_error&) {
        return std::nullopt; // missing or unusable: as if the line were absent
    }
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The split is at the first '=', so "a = b=c" yields "b=c" for a. The name argument itself
        // is not trimmed: one with outer blanks never matches.
        if (trim(line.substr(0, eq)) == name)
            return trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

} // namespace surel
