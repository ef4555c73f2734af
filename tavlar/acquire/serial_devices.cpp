/*
 * Lists the serial devices a user can choose from: first the stable by-id links with the nodes
 * they lead to, then the plain nodes grouped by kind and ordered by number. An adapter that has a
 * by-id link therefore appears again under its kernel name. Another root folder can stand in for
 * "/" in the device and sysfs lookups.
 */
#include "serial_devices.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tavlar::acquire {
namespace {

namespace fs = std::filesystem;

// stat follows links, so a by-id link passes when its target is a character device, and a dangling
// one fails.
bool is_character_device(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// Names in a folder, sorted so the list does not change order between calls.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error code overloads keep a missing folder from throwing; it simply gives an empty list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ttyUSB10 after ttyUSB9: the number compared as a number.
bool kernel_name_less(const std::string& a, const std::string& b) {
    const auto digits = [](const std::string& s) { return s.find_first_of("0123456789"); };
    const auto da = digits(a), db = digits(b);
    if (da == std::string::npos || db == std::string::npos || a.compare(0, da, b, 0, db) != 0)
        return a < b;
    const std::string na = a.substr(da), nb = b.substr(db);
    // Without leading zeros the shorter number is the smaller: "9" comes before "10" by length,
    // and "10" before "11" by text.
    return na.size() != nb.size() ? na.size() < nb.size() : na < nb;
}

// A type of 0 marks a port with no UART behind it. A file that is missing or unreadable gives
// false, so the device stays listed.
bool uart_absent(const fs::path& root, const std::string& name) {
    std::ifstream in(root / "sys/class/tty" / name / "type");
    int type = -1;
    return in >> type && type == 0;
}

} // namespace

std::vector<serial_device> list_serial_devices(const std::string& root_text) {
    const fs::path root(root_text.empty() ? "/" : root_text);
    std::vector<serial_device> found;

    const fs::path by_id = root / "dev/serial/by-id";
    for (const std::string& name : names_in(by_id)) {
        const fs::path link = by_id / name;
        if (!is_character_device(link))
            continue;
        std::error_code ec;
        const fs::path target = fs::canonical(link, ec);
        // If the link cannot be resolved the target stays empty, and the caption then shows the
        // path alone.
        found.push_back({link.string(), ec ? std::string() : target.string()});
    }

    const fs::path dev = root / "dev";
    for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
        std::vector<std::string> names;
        for (const std::string& name : names_in(dev))
            if (name.rfind(prefix, 0) == 0 && name.size() > std::char_traits<char>::length(prefix))
                names.push_back(name);
        std::sort(names.begin(), names.end(), kernel_name_less);
        for (const std::string& name : names) {
            if (!is_character_device(dev / name))
                continue;
            // Only ttyS nodes are tested, because the kernel can create them for ports that the
            // machine does not have.
            if (std::string(prefix) == "ttyS" && uart_absent(root, name))
                continue;
            found.push_back({(dev / name).string(), {}});
        }
    }
    return found;
}

std::string device_caption(const serial_device& device) {
    return device.target.empty() ? device.path : device.path + " -> " + device.target;
}

} // namespace tavlar::acquire
