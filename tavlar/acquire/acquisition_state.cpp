/*
 * Hands the shared state's port and speed to the library and gives back its held image slot.
 */
#include "acquisition_state.h"

#include "surelcom.h"

namespace tavlar::acquire {

void select_port(const acquisition_state& state) { s5_set_port(state.port_index, speed_key(state.speed_index)); }

void release_archive(acquisition_state& state) {
    if (state.archive_slot != no_archive_slot)
        s5_free_data(state.archive_slot);
    // Resetting the slot makes a repeated release do nothing.
    state.archive_slot = no_archive_slot;
}

} // namespace tavlar::acquire
