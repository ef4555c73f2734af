// The download and save steps of an auto-load run over the acquisition
// session: the direct download, or the network download when the run has an
// address, then the archive saved under the run's file name. The viewer's
// "/al:" and "s5tool autoload" both run with it.
#pragma once

#include "acquire/fastload_run.h"

#include <memory>

namespace tavlar {

namespace acquire {
class acquisition_session;
}

// Steps that run on the given session (the run's port, speed and address
// become its target). The saved image stays with the target until it is
// destroyed.
std::unique_ptr<autoload_target> make_jobs_autoload_target(acquire::acquisition_session& session);

} // namespace tavlar
