// Why the last open of the port failed, as a line for the user.
#pragma once

#include <string>

namespace s5tool {

// "COM1 (/dev/x): not a serial device" and the like; empty when the last open succeeded.
std::string port_problem(const std::string& port_name);

} // namespace s5tool
