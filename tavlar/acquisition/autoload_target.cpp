#include "acquisition/autoload_target.h"

namespace tavlar {

// The acquisition jobs and the archive save are not part of this build yet:
// without them the viewer refuses "/al:" and starts as usual.
std::unique_ptr<autoload_target> make_autoload_target() { return nullptr; }

} // namespace tavlar
