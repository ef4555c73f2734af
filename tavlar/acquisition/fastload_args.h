// Argument check of the unattended auto-load ("/al:" on the command line).
#pragma once

#include <string>

namespace tavlar {

// Checks the text after "/al:"; true when the program should run the auto-load.
bool autoload_args_accepted(const std::string& args);

} // namespace tavlar
