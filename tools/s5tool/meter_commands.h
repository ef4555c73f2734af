// What the configuration and clock commands share: the target of their
// Modbus requests and one loop that drives a job and prints its message.
#pragma once

#include "job.h"
#include "link_options.h"
#include "modbus_step.h"

#include <functional>
#include <string>
#include <vector>

namespace s5tool {

// Usage line of --address.
inline constexpr const char* kAddressUsage =
    "  --address N        the meter at network address N on RS-485 (0..99, 0 = any), raw Modbus;\n"
    "                     without it the requests go inside the direct line's frame exchange\n";

// The link options and --address out of args, applied to the library.
tavlar::acquire::link_target take_target(std::vector<std::string>& args, link_options& link);

// Starts the job and polls it until it ends; on_progress sees every report
// while it runs. Prints the job's message (failures to standard error) and
// returns the exit status: 0 when the job succeeded.
// A success message is printed only with print_success.
int drive(tavlar::acquire::job& job, const link_options& link,
          const std::function<void(const tavlar::acquire::job_report&)>& on_progress = {}, bool print_success = true);

} // namespace s5tool
