/*
 * Parses the line options of the device commands into one value and hands them to the library.
 * take checks everything before apply makes the first library call, so a bad option leaves the
 * library settings as they were.
 */
#include "link_options.h"

#include "speed_table.h"
#include "subcommand.h"
#include "surelcom.h"

namespace s5tool {

link_options link_options::take(std::vector<std::string>& args) {
    link_options o;
    std::string port = "COM1", speed = "57600", timeout, lang = "en";
    take_option(args, "port", port);
    take_option(args, "device", o.device);
    take_option(args, "speed", speed);
    take_option(args, "lang", lang);
    // The COM prefix is optional: "COM6" and "6" both give index 5.
    const std::string digits = port.rfind("COM", 0) == 0 ? port.substr(3) : port;
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6')
        throw usage_error("--port takes COM1..COM6");
    o.port_index = static_cast<uint8_t>(digits[0] - '1');
    const auto index = tavlar::acquire::speed_index_of(speed);
    if (!index)
        throw usage_error("--speed takes " + std::string(tavlar::acquire::speed_list_text()));
    o.speed_index = *index;
    o.speed_key = uint16_t(tavlar::acquire::speed_key(*index));
    // Without --timeout the member default of 2.0 stays. std::stof throws for text that is no
    // number and for one out of range, and both end as a usage_error.
    if (take_option(args, "timeout", timeout)) {
        try {
            o.timeout = std::stof(timeout);
        } catch (const std::exception&) {
            throw usage_error("--timeout takes seconds, e.g. 2.0");
        }
    }
    // Checked first because the line below would turn any other word into English.
    if (lang != "en" && lang != "ru")
        throw usage_error("--lang takes en or ru");
    o.language = lang == "ru" ? 0 : 1;
    return o;
}

void link_options::apply() const {
    s5_set_port(port_index, speed_key);
    s5_timeout(timeout);
    if (!device.empty())
        s5_map_port_device(port_index, device.c_str());
    s5_change_language(language);
}

} // namespace s5tool
