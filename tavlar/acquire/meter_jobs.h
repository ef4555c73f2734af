// The short meter operations as jobs: current values, the commutator scan and
// one modem command. Each writes its result into a shared object the session
// reads once the job has ended.
#pragma once

#include "job.h"
#include "link_target.h"

#include "surelcom.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlar::acquire {

struct current_reading {
    current_values values{};
    std::int32_t serial = -1;  // -1: the meter did not send it
    bool serial_valid = false; // the serial number's check sum held
};

// Reads the current values; fails with "Error of connection (link status N)"
// or "Error of checksum". Cancel breaks the exchange.
std::unique_ptr<job> make_current_values(const link_target& target, std::shared_ptr<current_reading> out);

struct scan_result {
    std::vector<std::string> paths; // switching path of every meter found ("" = at the port)
    bool stopped = false;           // the scan was cancelled (what was found is kept)
};

// Walks the commutator tree; stage is the count found so far. gap sets the
// probes' gap time-out (0.1..0.9 s) when given. A scan that finds nothing
// because the port did not open fails.
std::unique_ptr<job> make_commutator_scan(const link_target& target, std::optional<float> gap,
                                          std::shared_ptr<scan_result> out);

// Sends one command (at most 80 characters) to a modem and keeps what came back
// within 3 s (possibly nothing); fails when it could not be sent.
std::unique_ptr<job> make_modem_command(const link_target& target, std::string command,
                                        std::shared_ptr<std::string> answer);

// Longest modem command the library takes.
inline constexpr std::size_t max_modem_command = 80;

} // namespace tavlar::acquire
