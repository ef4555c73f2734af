// What s5tool collect prints: a line per meter while it runs, the summary
// table at the end, or the whole run as one JSON document.
#pragma once

#include "collect.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace s5tool {

// One line on a meter: address, serial, frames, new readings, conflicts,
// seconds, or the failure.
std::string meter_line(const tavlar::fleet::meter_outcome& m);

// The summary table and the line naming the failed addresses.
std::vector<std::string> summary_lines(const std::vector<tavlar::fleet::meter_outcome>& meters);

// The run as one document; mqtt_error is set when publishing was asked for.
struct collect_report {
    std::string port, device, history;
    int speed = 0;
    std::optional<std::string> broker;
    std::optional<std::string> mqtt_error;
    std::int64_t published = 0;
};
nlohmann::ordered_json collect_json(const collect_report& run, const std::vector<tavlar::fleet::meter_outcome>& meters);

} // namespace s5tool
