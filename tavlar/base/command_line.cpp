#include "base/command_line.h"

namespace tavlar {

command_line_request parse_command_line(std::string_view first_argument) {
    command_line_request request;
    size_t slash = first_argument.find('/');
    if (slash == std::string_view::npos)
        return request;
    std::string_view rest = first_argument.substr(slash + 1);
    if (rest.starts_with("f:"))
        request.start_file = std::string(rest.substr(2));
    else if (rest.starts_with("al:"))
        request.autoload_args = std::string(rest.substr(3));
    return request;
}

} // namespace tavlar
