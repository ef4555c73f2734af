// s5tool ports: which device each port COM1..COM6 opens, and the machine's
// serial devices to choose from; "ports set" stores a port's device.
#include "port_devices.h"
#include "serial_devices.h"
#include "subcommand.h"

#include <cstdio>

namespace s5tool {
namespace {

namespace acq = tavlar::acquire;

int port_number(const std::string& text) {
    const std::string digits = text.rfind("COM", 0) == 0 ? text.substr(3) : text;
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '0' + acq::kPortCount)
        throw usage_error("the port is COM1..COM6");
    return digits[0] - '1';
}

int run_ports(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    if (!args.empty() && args.front() == "set") {
        if (args.size() != 3)
            throw usage_error("give set COMn PATH (an empty PATH returns the port to /dev/ttyS(n-1))");
        const int port = port_number(args[1]);
        try {
            acq::store_port_device(port, args[2]);
        } catch (const std::invalid_argument& e) {
            throw usage_error(e.what());
        }
        std::printf("%s\n", acq::port_caption(port).c_str());
        return 0;
    }
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    for (int port = 0; port < acq::kPortCount; ++port)
        std::printf("%s\n", acq::port_caption(port).c_str());
    std::printf("\nSerial devices on this machine:\n");
    const auto devices = acq::list_serial_devices();
    for (const auto& d : devices)
        std::printf("  %s\n", acq::device_caption(d).c_str());
    if (devices.empty())
        std::printf("  (none found)\n");
    return 0;
}

const subcommand_registrar ports_command({
    "ports",
    "show the device of each port and the machine's serial devices",
    "ports\n"
    "ports set COMn PATH\n"
    "  Lists COM1..COM6 with the device each opens (set with \"ports set\" or COMn= in\n"
    "  surelcom.ini, else /dev/ttyS(n-1)), then the serial devices found: stable names\n"
    "  under /dev/serial/by-id first, then ttyUSB*, ttyACM* and ttyS*.\n"
    "  \"set\" stores PATH for the port in surelcom.ini; an empty PATH removes it.",
    run_ports,
});

} // namespace
} // namespace s5tool
