// The machine's serial devices a user can pick for a port: the stable names
// under /dev/serial/by-id first (they survive replugging), then the kernel's
// ttyUSB*, ttyACM* and ttyS* that exist. The search root is a parameter so a
// test can lay out its own /dev and /sys.
#pragma once

#include <string>
#include <vector>

namespace tavlar::acquire {

struct serial_device {
    std::string path;   // what a port is mapped to
    std::string target; // the kernel device a by-id name points at; empty for a kernel name
};

// Devices under root ("/" on the machine). Only character devices are listed
// (a stale link or a plain file is left out), and a ttyS* whose UART the
// kernel reports as absent (sysfs "type" 0) is left out too: most machines
// have thirty-two of them and no hardware behind.
std::vector<serial_device> list_serial_devices(const std::string& root = "/");

// "path" or "path -> target", for lists shown to a user.
std::string device_caption(const serial_device& device);

} // namespace tavlar::acquire
