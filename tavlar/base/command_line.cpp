#include "base/command_line.h"

#include <filesystem>

namespace tavlar {

command_line_request parse_command_line(std::string_view first_argument) {
    command_line_request request;
    size_t slash = first_argument.find('/');
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : first_argument.substr(slash + 1);
    if (rest.starts_with("f:")) {
        request.start_file = std::string(rest.substr(2));
    } else if (rest.starts_with("al:")) {
        request.autoload_args = std::string(rest.substr(3));
    } else if (!first_argument.empty()) {
        // The desktop starts the program with a bare file name ("tavlar %f"):
        // an existing file opens as "/f:" would open it.
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::path(first_argument), ec))
            request.start_file = std::string(first_argument);
    }
    return request;
}

} // namespace tavlar
