// Reads of the history that a window starts and polls from a timer: the
// meters a store knows and a meter's history over a period. Each runs on a
// thread of its own with its own connection, since a year of minute readings
// takes a noticeable time to read (base/background_work.h runs them).
#pragma once

#include "history_model.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlar::history {

// A meter of the store with the span of its stored readings.
struct known_meter {
    std::int32_t serial = 0;
    std::string description;
    std::optional<time_range> range; // earliest block start, latest block end
};

// The meters of the store at `location`, opened for reading (a store that
// does not exist is refused, nothing is created); throws std::runtime_error
// or history_db_error.
std::vector<known_meter> list_known_meters(const std::string& location);

// A meter's history from the store at `location` (see load_history_view).
history_view read_history_view(const std::string& location, const history_view_request& request);

} // namespace tavlar::history
