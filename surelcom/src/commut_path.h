// Parts of a switching path: channel numbers separated by "\" or "/".
#pragma once

#include <string_view>
#include <vector>

namespace surel::commut {

// The parts between separators, in order; empty parts kept ("3//5" has three),
// the empty path has none.
inline std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.empty())
        return parts;
    size_t start = 0;
    while (true) {
        const size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            parts.push_back(path.substr(start));
            return parts;
        }
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace surel::commut
