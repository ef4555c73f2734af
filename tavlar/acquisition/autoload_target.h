// What an auto-load run downloads and saves with in the program.
#pragma once

#include "acquisition/fastload_run.h"

#include <memory>

namespace tavlar {

// The download and save steps of the program's acquisition; nothing when the
// program cannot run an auto-load.
std::unique_ptr<autoload_target> make_autoload_target();

} // namespace tavlar
