// The configuration and clock jobs: Modbus requests to the meter, raw on
// RS-485 or inside the direct line's frame exchange (link_target.network).
#pragma once

#include "arc_config.h"
#include "clock_range.h"
#include "job.h"
#include "modbus_step.h"

#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace tavlar::acquire {

// Reads the archive configuration; on success loads the reply into
// `editable` (in the poll that sees the end) and reports "Configuration
// successfully loaded" (caption "!"). `editable` must outlive the job.
std::unique_ptr<job> make_config_read(const link_target& target, tarcdescr_i& editable);

// Steps of the configuration write, reported as the job's stage.
enum class config_write_stage : int {
    erase_request = 0, // erase request sent
    erasing = 1,       // erase-state polls; percent is the meter's progress
    writing = 2,       // erase finished (percent 100), descriptors being written
};

// The link states a configuration write reports (entries of the link state
// texts): "Request on erasing of archive", "Erasing archive", and
// "Requesting communication" while the descriptors go out.
enum class erase_link_state : int { request = 11, erasing = 13, writing = 1 };

struct config_write_options {
    std::chrono::milliseconds poll_period{500};
    // A meter that reports "erasing" without progress for this long ends the
    // write with "Error in communication".
    std::chrono::milliseconds stall_limit{60000};
};

// Erases the meter's archives, polls the erase state and writes the 21-byte
// descriptor block; success reports "New configuration written" (caption
// "!!!"). Cancel stops the erase polling and ends the job cancelled with a
// message that the archives are (partly) erased and the configuration must be
// written again. Every failure once the erase was accepted (an exchange or
// check failure, an erase error, a stall) keeps its own first line and adds
// the same in the same box.
std::unique_ptr<job> make_config_write(const link_target& target, const std::array<std::uint8_t, 21>& block,
                                       config_write_options options = {});

// Writes the computer's date and time into the meter; success reports "Date
// and time are written successfully" (caption "!"). A computer date whose
// year the clock record cannot hold (clock_range.h) is refused by start(),
// before any traffic; `now` gives that date (tests set it).
std::unique_ptr<job> make_clock_write(const link_target& target,
                                      std::function<std::tm()> now = local_time_now);

} // namespace tavlar::acquire
