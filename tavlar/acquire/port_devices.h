// Which device each port COM1..COM6 opens, as the library sees it, and the
// user's choice stored where the library reads it: the "COMn=" line of
// "surelcom.ini" for later runs, and the library's mapping for this process.
#pragma once

#include <string>

namespace tavlar::acquire {

inline constexpr int kPortCount = 6;

// Device the port (0..5) opens now: the process mapping, else "COMn=" of
// surelcom.ini, else /dev/ttyS(n-1).
std::string port_device(int port);

// "COM1 — /dev/ttyUSB0" for the port lists.
std::string port_caption(int port);

// Stores the device of the port (0..5) in surelcom.ini (replacing that port's
// line, keeping every other line) and maps it for this process; an empty path
// removes the line and the mapping, so the port opens /dev/ttyS(n-1).
// Throws std::invalid_argument for a path the file cannot hold (a line break,
// blanks at either end, a relative path) and surel::files::file_error when the
// file cannot be read or written (it then stays as it was).
void store_port_device(int port, const std::string& path);

} // namespace tavlar::acquire
