// The values the viewer keeps in the settings key, as a plain struct: the
// store reads and writes it, the windows apply and collect it. This file and
// its .cpp are the only places that know the value names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavlar {

// Every field is optional: when reading, nothing means "absent or malformed"
// (the window keeps its own default); when writing, nothing means "leave the
// stored value as it is".
struct viewer_settings {
    std::optional<int32_t> langid;              // 0 Russian, 1 English
    std::optional<bool> nastr_needed;           // show the environment window at start
    std::optional<std::string> arcdir;          // archive folder
    std::optional<int32_t> arcfile_default;     // 0 archive file, 1 Excel report
    std::optional<int32_t> xls_report_style;    // 0 standard, 1 Belarus
    std::optional<int32_t> report_type_default; // 0..2
    std::optional<std::string> speed;           // line speed as shown in the list
    std::optional<std::string> comport;         // port name as shown in the list
    std::optional<uint8_t> dial_nabtype;        // stored as a decimal text
    std::optional<std::string> modem_initstr;
    std::optional<std::string> window_geometry; // the window's own base64 text
    std::optional<std::string> params_geometry; // display-parameters window, base64 as above
    std::optional<bool> params_closed;          // the user closed it: no reopening after a load

    bool operator==(const viewer_settings&) const = default;
};

// Written at once when missing, so the key always names a line.
inline constexpr const char* default_speed = "9600";
inline constexpr const char* default_comport = "COM2";

// The values of the settings key; nothing when the key is missing (the
// program was not installed). Values of the wrong type or out of range are
// left out.
std::optional<viewer_settings> read_viewer_settings();

// Stores the fields that are set; false (nothing written) when the key is
// missing. Throws settings::settings_error when the file cannot be written.
bool write_viewer_settings(const viewer_settings& values);

// The defaults of "speed" and "comport" that `read` lacks (nothing else set).
viewer_settings missing_line_defaults(const viewer_settings& read);

} // namespace tavlar
