#include "reading_json.h"

#include "history_time.h"

#include <cmath>

namespace tavlar::history {

nlohmann::ordered_json reading_json(const stored_reading& r) {
    nlohmann::ordered_json j;
    j["time"] = iso_minute_text(r.at);
    j["reading"] = r.reading;
    j["flags"] = r.flags;
    // Rounded so a reading shows as 103.04, not as the nearest binary fraction.
    j["value"] = std::round(r.value * 1000.0) / 1000.0;
    j["unit"] = r.unit;
    return j;
}

} // namespace tavlar::history
