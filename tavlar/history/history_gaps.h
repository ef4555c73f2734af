// Missing intervals of a meter's history: units never read, and units read
// as "no data" (the meter was off throughout).
#pragma once

#include "archive_kind.h"

#include <cstdint>
#include <vector>

namespace tavlar::history {

enum class gap_reason { never_read, no_data };

// Units from `from` (exclusive, the start of the first missing unit) to `to`
// (the instant of the last missing reading), all for the same reason.
struct gap {
    std::int64_t from = 0, to = 0;
    std::int64_t units = 0;
    gap_reason reason = gap_reason::never_read;
};

// A reading's instant and flags, in ascending order of instant.
struct reading_mark {
    std::int64_t at = 0;
    std::uint8_t flags = 0;
};

// The gaps among the reading instants of a kind with first <= instant <= last
// (instants on the kind's grid: every minute, every full hour, every midnight).
std::vector<gap> find_gaps(archive_kind kind, std::int64_t first, std::int64_t last,
                           const std::vector<reading_mark>& readings);

} // namespace tavlar::history
