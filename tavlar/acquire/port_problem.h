// Why the last open of the port failed, as a line for the user (s5tool and
// the auto-load's log).
#pragma once

#include <string>

namespace tavlar::acquire {

// "COM1 (/dev/x): not a serial device" and the like; empty when the last open succeeded.
std::string port_problem(const std::string& port_name);

} // namespace tavlar::acquire
