// Whole contents of a file, for comparing what the library wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace surel::test {

// The bytes of the file at path; empty when it cannot be read.
inline std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace surel::test
