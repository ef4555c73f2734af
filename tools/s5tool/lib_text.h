// Small conversions between the library's conventions and s5tool's strings.
#pragma once

#include <cstdint>
#include <string>

namespace s5tool {

// The text of a length-prefixed string.
inline std::string text_of(const uint8_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

// The archive file name the library uses: ".ss5" appended to a name without any dot.
inline std::string archive_file_name(const std::string& name) {
    return name.find('.') == std::string::npos ? name + ".ss5" : name;
}

} // namespace s5tool
