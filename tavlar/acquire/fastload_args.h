// Arguments of the unattended auto-load: the text after "/al:" on the viewer's
// command line, or after "s5tool autoload":
//   PORT,SPEED,ADDRESS,x,x,x,ATTEMPTS,FOLDER
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlar {

struct autoload_settings {
    int port = 0;            // 0..5 for COM1..COM6
    uint8_t speed = 4;       // index into the speed table
    int address = -1;        // RS-485 address 0..99; -1 downloads over the direct line
    int attempts = 0;        // 0..99; 0 makes one attempt as 1 does
    std::string folder;      // existing folder that receives the archive file

    // Number of attempts the run makes (at least one).
    int attempts_to_make() const { return attempts < 1 ? 1 : attempts; }
};

// The speed index of a bit rate as the argument gives it: up to 600 is index 0,
// ... above 19200 is 57600 bit/s (index 7); 38400 is never chosen.
uint8_t autoload_speed_index(int64_t bits_per_second);

// Checks the argument and fills the settings; nothing when it is rejected (a
// field missing, a port outside 1..6, a bad speed, an address outside 0..99,
// a folder that is not an existing directory). Text after the folder's comma is ignored.
std::optional<autoload_settings> parse_autoload_args(std::string_view args);

// True when the argument is accepted.
bool autoload_args_accepted(const std::string& args);

// Port name of a port index: "COM1".."COM6".
std::string autoload_port_name(int port);

} // namespace tavlar
