/*
 * Holds the run's one acquisition state, built on first use.
 */
#include "acq_state.h"

namespace tavlar {

acquisition_state& acquisition() {
    static acquisition_state state;
    return state;
}

} // namespace tavlar
