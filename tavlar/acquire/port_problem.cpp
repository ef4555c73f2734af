/*
 * Words the library's last open failure as one English line, and checks whether the device of a
 * successful open still exists. Both read the state of the latest open, so a later open changes
 * the answer.
 */
#include "port_problem.h"

#include "surelcom.h"

#include <cerrno>
#include <sys/stat.h>

namespace tavlar::acquire {

std::string port_problem(const std::string& port_name) {
    uint8_t device[256] = {};
    const uint8_t state = s5_port_state(device, 255);
    const char* text = nullptr;
    switch (state) {
    case S5_PORT_OPENED: return {};
    case S5_PORT_NOT_FOUND: text = "no such device"; break;
    case S5_PORT_NOT_SERIAL: text = "not a serial device (nothing was written to it)"; break;
    case S5_PORT_BUSY: text = "the port is busy (held by another program or download)"; break;
    case S5_PORT_NO_ACCESS: text = "permission denied"; break;
    default: text = "the port could not be opened"; break;
    }
    // The first byte of the buffer is the length and the path follows it, so the string is built
    // from the count and not from a terminator.
    return port_name + " (" + std::string(reinterpret_cast<const char*>(device + 1), device[0]) + "): " + text;
}

std::optional<std::string> vanished_port_device() {
    uint8_t device[256] = {};
    if (s5_port_state(device, 255) != S5_PORT_OPENED || device[0] == 0)
        return std::nullopt;
    const std::string path(reinterpret_cast<const char*>(device + 1), device[0]);
    struct stat st {};
    // A stat that fails for a reason other than ENOENT does not count as a vanished device.
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT)
        return std::nullopt;
    return path;
}

} // namespace tavlar::acquire
