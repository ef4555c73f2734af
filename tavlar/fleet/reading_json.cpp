#include "reading_json.h"

#include "history_time.h"

#include <cmath>

namespace tavlar::fleet {

nlohmann::ordered_json reading_json(const history::stored_reading& r) {
    // Three decimals, as the export writes the value.
    const double value = std::round(r.value * 1000.0) / 1000.0;
    return {{"time", history::iso_minute_text(r.at)},
            {"reading", r.reading},
            {"flags", r.flags},
            {"value", value},
            {"unit", r.unit}};
}

} // namespace tavlar::fleet
