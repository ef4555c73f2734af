// The line options shared by s5tool's device commands: port, device path,
// speed, time-out factor and language.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace s5tool {

// Usage lines of the options below, for a command's help text.
inline constexpr const char* kLinkOptionsUsage =
    "  --port COM1..COM6  serial port (default COM1)\n"
    "  --device PATH      use this device for the port (instead of COMn= in surelcom.ini)\n"
    "  --speed BPS        link speed after the start at 2400 bit/s (default 57600)\n"
    "  --timeout S        time-out factor in seconds (default 2.0)\n"
    "  --lang en|ru       language of the texts (default en)\n";

struct link_options {
    uint8_t port_index = 0;
    std::string device;
    uint8_t speed_index = 7; // 57600 bit/s
    uint16_t speed_key = 2;
    float timeout = 2.0f;
    uint8_t language = 1; // 0 Russian, 1 English

    // Takes the options out of args; throws usage_error on a bad value.
    static link_options take(std::vector<std::string>& args);
    // Hands port, speed, time-out and language to the library.
    void apply() const;
    // The text of the language: Russian or English.
    const char* text(const char* russian, const char* english) const { return language == 0 ? russian : english; }
};

} // namespace s5tool
