// Where the meter operations go (port, device, speed, RS-485 address,
// carrier entry, time-out) and the one parser of their texts. s5tool's
// options and the viewer's fields go through the same functions, so a value
// one refuses is refused by the other too.
#pragma once

#include "speed_table.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavlar::acquire {

struct link_target {
    std::uint8_t port_index = 0;            // 0..5 for COM1..COM6
    std::string device;                     // device for the port; empty: COMn= of surelcom.ini or the default
    std::uint8_t speed_index = default_speed_index;
    bool network = false;                   // RS-485 (raw Modbus) instead of the direct line
    std::uint8_t net_address = 0;           // 0..99; 0 = reply address not checked
    std::optional<std::uint8_t> carrier_entry; // the carrier's stored archive to serve first
    std::optional<float> timeout;           // time-out factor in seconds; none keeps the library's
};

// A text the parser refuses; what() says what is accepted, e.g.
// "takes COM1..COM6, not \"COM3x\"".
struct link_value_error : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// "COM1".."COM6" or "1".."6"; nothing before or after.
std::uint8_t parse_port(std::string_view text);
// "COMn" of a port index.
std::string port_name(std::uint8_t port_index);
// A bit rate of the speed table ("57600").
std::uint8_t parse_speed(std::string_view text);
// A network address 0..99.
std::uint8_t parse_address(std::string_view text);
// A carrier entry 0..255.
std::uint8_t parse_carrier_entry(std::string_view text);
// Seconds: a finite decimal number above 0 and at most 600 ("2.0", "0.5").
float parse_timeout(std::string_view text);
// A device path: not empty.
std::string parse_device(std::string_view text);

// Hands the target's port, speed, device and time-out to the library.
void apply_target(const link_target& target);

} // namespace tavlar::acquire
