// Options that choose the serial line, for the commands that talk over one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace s5tool {

struct line_options {
    uint8_t port_index = 0;  // 0..5 = COM1..COM6
    uint16_t speed_key = 0;  // s5_set_port key (115200 / bit/s); 0 when --speed is not offered
    uint8_t speed_index = 4; // index of the speed table (when --speed is offered)
    std::string device;      // device path for the port, empty = surelcom.ini or /dev/ttyS(n-1)
    std::string trace;       // trace file, empty = none
};

// Pulls --port COM1..COM6 (or 1..6), --device PATH, --trace FILE and, when
// default_speed is given, --speed BPS out of args. Throws usage_error.
line_options take_line_options(std::vector<std::string>& args, const std::string& default_speed = "");

// Selects the port (and speed) in the library, maps the device and sets the trace.
void apply_line_options(const line_options& line);

// Usage lines of these options.
std::string line_options_usage(bool with_speed);

} // namespace s5tool
