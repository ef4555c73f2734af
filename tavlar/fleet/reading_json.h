// One history reading as a JSON object, with exactly the fields of a reading
// in "history export --format json": time, reading, flags, value, unit.
#pragma once

#include "history_store.h"

#include <nlohmann/json.hpp>

namespace tavlar::fleet {

nlohmann::ordered_json reading_json(const history::stored_reading& r);

} // namespace tavlar::fleet
