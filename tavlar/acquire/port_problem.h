// Why the last open of the port failed, as a line for the user (s5tool and
// the auto-load's log).
#pragma once

#include <optional>
#include <string>

namespace tavlar::acquire {

// "COM1 (/dev/x): not a serial device" and the like; empty when the last open succeeded.
std::string port_problem(const std::string& port_name);

// The device path of the last opened port when that device is gone now (a
// pseudo-terminal whose other end closed, an unplugged adapter): an exchange
// that failed then lost its line rather than met a bad reply.
std::optional<std::string> vanished_port_device();

} // namespace tavlar::acquire
