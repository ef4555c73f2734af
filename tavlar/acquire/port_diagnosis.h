// The port's own diagnosis of its last open (s5_port_state), as a line for
// the user in either language: "COM1 (/dev/x): not a serial device".
#pragma once

#include "core_texts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlar::acquire {

struct port_diagnosis {
    std::uint8_t state = 0;  // an s5_port_state code other than S5_PORT_OPENED
    std::string port;        // "COM1"
    std::string device;      // the device path the library tried
    std::string text(language lang) const;
};

// The diagnosis of the last open of port `port_index`; nothing when it opened.
std::optional<port_diagnosis> last_port_failure(std::uint8_t port_index);

// The device path of the last opened port when that device is gone now (a
// pseudo-terminal whose other end closed, an unplugged adapter): an exchange
// that failed then lost its line rather than met a bad reply.
std::optional<std::string> vanished_port_device();

} // namespace tavlar::acquire
