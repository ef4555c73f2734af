// One stored reading as the JSON object that every machine-read output of the
// history uses (the export, the broker's messages): field names and order are
// part of the format.
#pragma once

#include "history_store.h"

#include <nlohmann/json.hpp>

namespace tavlar::history {

// {"time": "YYYY-MM-DDTHH:MM", "reading": N, "flags": N, "value": X, "unit": "m3"|"t"};
// the value is rounded to the thousandth, as the reports write it.
nlohmann::ordered_json reading_json(const stored_reading& reading);

} // namespace tavlar::history
