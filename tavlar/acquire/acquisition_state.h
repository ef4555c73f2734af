// The acquisition state: one instance for the whole run of a front end (the
// viewer, s5tool, the auto-load). Jobs change it only from the thread that
// starts and polls them, so it needs no locks.
#pragma once

#include "speed_table.h"

#include <cstdint>

namespace tavlar::acquire {

inline constexpr std::uint8_t no_archive_slot = 200;

struct acquisition_state {
    bool exchange_busy = false;       // an exchange with the meter is running
    bool net_download_active = false; // the network download loop runs
    bool archive_loaded = false;      // the library holds a complete image in archive_slot
    bool archive_saved = true;        // nothing needs saving
    std::uint8_t archive_slot = no_archive_slot;
    std::uint8_t port_index = 0;      // 0..5 for COM1..COM6
    std::uint8_t speed_index = default_speed_index;
    std::uint8_t net_address = 0;     // RS-485 address 0..99; 0 = reply address not checked
    std::int32_t device_serial = -1;  // serial number of the held archive's device, -1 unknown
    bool autoload_mode = false;       // unattended auto-load run
};

// Hands the state's port and speed to the library (s5_set_port).
void select_port(const acquisition_state& state);

// Releases the held image slot, if any.
void release_archive(acquisition_state& state);

} // namespace tavlar::acquire
