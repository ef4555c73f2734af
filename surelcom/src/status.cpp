/*
 * Builds the one shared status record on the first status() call.
 */
#include "status.h"

namespace surel {

library_status& status() {
    static library_status s;
    return s;
}

} // namespace surel
