// The values an installation puts into the viewer's settings key: the viewer
// behaves as an installed program only when the key exists. The installer,
// the uninstall program and scripts/run gui all go through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlar::settings {

// The version an installation registers, as text and as compared (major × 100 + minor).
inline constexpr std::string_view installed_version_text = "3.3";
inline constexpr int installed_version_number = 303;

// Number of a registered "Version" text: first character a digit (major) and
// third a digit (minor, two digits when the fourth is a digit too): "3.3" is
// 303, "3.10" is 310. Nothing when the text does not have that shape.
std::optional<int> version_number(std::string_view text);

// Number of the "Version" value of the settings key; nothing when the key or
// the value is missing or the value has no version shape.
std::optional<int> registered_version();

// Creates the settings key when missing and writes "Version" and "langid".
// Throws settings_error when the settings file cannot be written.
void write_installed_key(uint8_t langid);

} // namespace tavlar::settings
