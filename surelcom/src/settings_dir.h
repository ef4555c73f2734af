// The library's settings folder and its "surelcom.ini" (name=value lines).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace surel {

// Largest "surelcom.ini" read: far above both device lists at their fullest;
// anything larger is not a settings file.
inline constexpr uint64_t kMaxSettingsFileBytes = 1u << 20;

// Folder of the library's settings: $SUREL_CONFIG_DIR, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/surel. Not created here.
std::string settings_dir();

// Full path of a file in the settings folder.
std::string settings_file(const std::string& name);

// Path of "surelcom.ini" in the settings folder.
std::string surelcom_ini_path();

// Value of the first line "name=value" of an ini file (name compared exactly,
// surrounding blanks and a trailing CR trimmed); nullopt when the file or the
// line is missing, and when the file is not a regular file of at most
// kMaxSettingsFileBytes (a pipe or a device given as the file never blocks).
std::optional<std::string> read_ini_value(const std::string& path, const std::string& name);

} // namespace surel
