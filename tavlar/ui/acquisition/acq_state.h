// Acquisition state of the viewer and the two archive descriptor objects: one
// instance each for the whole run.
#pragma once

#include "acquisition_state.h"
#include "arc_config.h"

#include <cstdint>

namespace tavlar {

using acquire::acquisition_state;
using acquire::no_archive_slot;

// The acquisition state of the run.
acquisition_state& acquisition();

// The editable descriptors behind the "Tuning of archives" page.
acquire::tarcdescr_i& editable_descriptors();
// The descriptors of the archive the viewer holds (arc_present).
acquire::tarcdescr_act& current_descriptors();

// Set while a configuration or clock command runs: the library serves one
// exchange at a time, so a download waits for it (and it for a download).
bool& meter_command_running();

// Speed key handed to the library: 115200 divided by the bit rate.
int speed_code(uint8_t speed_index);

} // namespace tavlar
