// The library's settings folder and its "surelcom.ini" (name=value lines).
#pragma once

#include <optional>
#include <string>

namespace surel {

// Folder of the library's settings: $SUREL_CONFIG_DIR, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/surel. Not created here.
std::string settings_dir();

// Full path of a file in the settings folder.
std::string settings_file(const std::string& name);

// Path of "surelcom.ini" in the settings folder.
std::string surelcom_ini_path();

// Value of the first line "name=value" of an ini file (name compared exactly,
// surrounding blanks and a trailing CR trimmed); nullopt when the file or the
// line is missing.
std::optional<std::string> read_ini_value(const std::string& path, const std::string& name);

} // namespace surel
