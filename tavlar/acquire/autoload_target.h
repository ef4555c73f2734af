// The download and save steps of an auto-load run over the acquisition jobs:
// the direct download, or the network download when the run has an address,
// then the archive saved under the run's file name. The viewer's "/al:" and
// "s5tool autoload" both run with it.
#pragma once

#include "acquire/fastload_run.h"

#include <memory>

namespace tavlar {

namespace acquire {
struct acquisition_state;
}

// Steps that work on the given acquisition state (the run's port, speed and address go into it).
std::unique_ptr<autoload_target> make_jobs_autoload_target(acquire::acquisition_state& state);

} // namespace tavlar
