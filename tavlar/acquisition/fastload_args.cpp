#include "fastload_args.h"

namespace tavlar {

bool autoload_args_accepted(const std::string& args) {
    // TODO(auto-load): parse the eight comma-separated fields and fill the auto-load
    // settings. Until the auto-load window exists every argument is refused, so a
    // "/al:" start runs the ordinary interactive program.
    (void)args;
    return false;
}

} // namespace tavlar
