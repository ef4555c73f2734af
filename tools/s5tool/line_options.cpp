/*
 * Takes the serial line options out of an argument list and later hands them to the library.
 * take_line_options only parses, and throws usage_error on a bad port or speed; apply_line_options
 * makes the library calls.
 */
#include "line_options.h"

#include "speed_table.h"
#include "subcommand.h"
#include "surelcom.h"

namespace s5tool {

line_options take_line_options(std::vector<std::string>& args, const std::string& default_speed) {
    line_options line;
    std::string port = "COM1";
    take_option(args, "port", port);
    // "COM3" and "3" both leave "3", which becomes index 2. "COM12" leaves two characters and is
    // refused.
    const std::string digits = port.rfind("COM", 0) == 0 ? port.substr(3) : port;
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6')
        throw usage_error("--port takes COM1..COM6");
    line.port_index = static_cast<uint8_t>(digits[0] - '1');
    take_option(args, "device", line.device);
    take_option(args, "trace", line.trace);
    // Without a default speed, --speed is not taken out of args and speed_key stays 0.
    if (!default_speed.empty()) {
        std::string speed = default_speed;
        take_option(args, "speed", speed);
        const auto index = tavlar::acquire::speed_index_of(speed);
        if (!index)
            throw usage_error("--speed takes " + std::string(tavlar::acquire::speed_list_text()));
        line.speed_index = *index;
        // The key is 115200 divided by the speed, so 9600 bit/s gives 12.
        line.speed_key = uint16_t(tavlar::acquire::speed_key(*index));
    }
    return line;
}

void apply_line_options(const line_options& line) {
    s5_set_port(line.port_index, line.speed_key);
    // Without --device no mapping is made, and the library's own choice for the port stands.
    if (!line.device.empty())
        s5_map_port_device(line.port_index, line.device.c_str());
    if (!line.trace.empty())
        s5_set_trace_file(line.trace.c_str());
}

std::string line_options_usage(bool with_speed) {
    std::string text = "  --port COMn     port COM1..COM6 (default COM1)\n"
                       "  --device PATH   use this device for the port (instead of COMn= in surelcom.ini)\n";
    if (with_speed)
        text += "  --speed BPS     line speed (default 9600)\n";
    text += "  --trace FILE    append every byte on the line to FILE\n";
    return text;
}

} // namespace s5tool
