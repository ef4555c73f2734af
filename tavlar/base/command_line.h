// The viewer's command-line switches.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavlar {

// What the first argument asks for.
struct command_line_request {
    std::optional<std::string> start_file;    // text after "/f:": an archive file to open
    std::optional<std::string> autoload_args; // text after "/al:": for the auto-load parser
};

// Looks only at the first "/" of the argument: "/f:" names a file to open,
// "/al:" carries the auto-load fields; anything else (upper case, no colon,
// another letter) has no effect, and later "/" are not looked at. An argument
// without a switch that names an existing file asks to open that file.
command_line_request parse_command_line(std::string_view first_argument);

} // namespace tavlar
