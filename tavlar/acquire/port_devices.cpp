/*
 * Finds out which device a COM port opens and changes that choice. Storing validates the port and
 * path first, then rewrites the ini file in memory line by line, replaces it atomically, and only
 * then updates the library's mapping, so a failed write leaves the running process as it was.
 */
#include "port_devices.h"

#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <surel_files/input_file.h>
#include <surel_files/output_file.h>
#include <surel_files/settings_folder.h>

#include <sys/stat.h>

#include <cerrno>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tavlar::acquire {
namespace {

// Same cap as the library's own reader of the file.
constexpr uint64_t kMaxIniBytes = 1u << 20;

std::string port_key(int port) { return "COM" + std::to_string(port + 1); }

// Ports count from 0 inside but from 1 in texts: 6 is refused as "port number 7 is not 1..6".
void check_port(int port) {
    if (port < 0 || port >= kPortCount)
        throw std::invalid_argument("port number " + std::to_string(port + 1) + " is not 1..6");
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// True for a line the library would read as the value of key.
bool line_of_key(const std::string& line, const std::string& key) {
    const auto eq = line.find('=');
    return eq != std::string::npos && trimmed(line.substr(0, eq)) == key;
}

// Only a file that does not exist counts as empty. Other failures go on to the reader, since
// treating them as empty would let the rewrite drop the user's other lines.
std::string read_ini(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return {};
    return surel::files::read_file_text(path, kMaxIniBytes);
}

} // namespace

std::string port_device(int port) {
    check_port(port);
    uint8_t path[256] = {};
    s5_port_device(uint8_t(port), path);
    return surel::text::get_length_prefixed(path);
}

std::string port_caption(int port) { return port_key(port) + " \u2014 " + port_device(port); }

void store_port_device(int port, const std::string& path) {
    check_port(port);
    // A line break would split the entry in two, and outer blanks would not survive a trimmed
    // reading.
    if (path.find_first_of("\r\n") != std::string::npos || trimmed(path) != path)
        throw std::invalid_argument("a device path with a line break or blanks at either end cannot be stored");
    if (!path.empty() && path.front() != '/')
        throw std::invalid_argument("\"" + path + "\" is not an absolute device path");
    // The path comes back from the library with a one-byte length in front, which can express 255
    // at most.
    if (path.size() > 255)
        throw std::invalid_argument("a device path is at most 255 bytes");

    const std::string folder = surel::files::settings_folder();
    const std::string file = folder + "/surelcom.ini";
    const std::string key = port_key(port);
    std::istringstream in(read_ini(file));
    std::string out, line;
    bool written = false;
    while (std::getline(in, line)) {
        if (line_of_key(line, key)) {
            // The first line is the one the library reads; later ones would
            // only mislead whoever edits the file by hand.
            if (!written && !path.empty())
                out += key + "=" + path + "\n";
            // Set for an empty path too: the old line is then dropped and nothing is appended
            // after the loop.
            written = true;
            continue;
        }
        out += line + "\n";
    }
    if (!written && !path.empty())
        out += key + "=" + path + "\n";

    ::mkdir(folder.c_str(), 0700);
    surel::files::write_file_atomically(
        file, std::span(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    // Comes last because the write above throws on failure, which keeps the file and the mapping
    // in step.
    s5_map_port_device(uint8_t(port), path.c_str());
}

} // namespace tavlar::acquire
