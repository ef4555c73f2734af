// Acquisition state of the viewer: one instance for the whole run.
#pragma once

#include "acquisition/speed_table.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tavlar {

inline constexpr uint8_t no_archive_slot = 200;

struct acquisition_state {
    bool exchange_busy = false;       // an exchange with the meter is running
    bool net_download_active = false; // the network download loop runs
    bool archive_loaded = false;      // the library holds a complete image in archive_slot
    bool archive_saved = true;        // nothing needs saving
    uint8_t archive_slot = no_archive_slot;
    uint8_t port_index = 0;           // 0..5 for COM1..COM6
    uint8_t speed_index = 4;          // index into the speed table
    uint8_t net_address = 0;          // RS-485 address 0..99
    int32_t device_serial = -1;       // serial number of the held archive's device, -1 unknown
    bool autoload_mode = false;       // unattended auto-load run
    std::array<QString, 14> link_state_texts; // indexed by the link state, at most 40 characters
};

// The acquisition state of the run.
acquisition_state& acquisition();

} // namespace tavlar
