// s5tool ports: which device each port COM1..COM6 opens, and the machine's
// serial devices to choose from; "ports set" stores a port's device.
#include "link_target.h"
#include "meter_cli.h"
#include "port_devices.h"
#include "serial_devices.h"

#include <cstdio>

namespace s5tool {
namespace {

namespace acq = tavlar::acquire;

// define stores the pointer to the "set" subcommand in set, and run_ports asks it whether that
// subcommand was given. The app owns the subcommand, so the pointer is only borrowed.
struct ports_args {
    std::string port, path;
    CLI::App* set = nullptr;
};

void define(CLI::App& app, ports_args& a) {
    a.set = app.add_subcommand("set", "store the device of a port in surelcom.ini");
    // The check only refuses a bad name while the command line is parsed; the text itself is
    // stored, so run_ports parses it again to get the number.
    a.set->add_option("port", a.port, "COM1..COM6")
        ->required()
        ->check(strict([](const std::string& v) { acq::parse_port(v); }, "COMn"));
    a.set->add_option("path", a.path, "the device (an empty PATH returns the port to /dev/ttyS(n-1))")->required();
}

int run_ports(ports_args& a) {
    if (a.set->parsed()) {
        const int port = acq::parse_port(a.port);
        try {
            // A value refused here surfaces as a usage_error, like any other command-line mistake,
            // instead of as a failure of the run.
            acq::store_port_device(port, a.path);
        } catch (const std::invalid_argument& e) {
            throw usage_error(e.what());
        }
        std::printf("%s\n", acq::port_caption(port).c_str());
        return 0;
    }
    // These numbers and the result of parse_port both go to port_caption, so the two must keep the
    // same base, counting from 0.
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

const subcommand_registrar ports_command(cli_subcommand<ports_args>(
    "ports", "show the device of each port and the machine's serial devices", define, run_ports,
    "Lists COM1..COM6 with the device each opens (set with \"ports set\" or COMn= in\n"
    "surelcom.ini, else /dev/ttyS(n-1)), then the serial devices found: stable names\n"
    "under /dev/serial/by-id first, then ttyUSB*, ttyACM* and ttyS*.\n"
    "\"set COMn PATH\" stores PATH for the port in surelcom.ini; an empty PATH removes it."));

} // namespace
} // namespace s5tool
