/*
 * Walks the grid of expected reading instants and the sorted readings side by side, in one pass
 * after a binary search, and joins neighbouring misses of the same reason into one gap.
 */
#include "history_gaps.h"

#include "history_time.h"

#include <algorithm>
#include <cstddef>

namespace tavlar::history {

std::vector<gap> find_gaps(archive_kind kind, std::int64_t first, std::int64_t last,
                           const std::vector<reading_mark>& readings) {
    const std::int64_t unit = unit_minutes(kind);
    // The first reading instant of the grid at or after `first`.
    std::int64_t at = first / unit * unit;
    // The division rounds down: with a unit of 60, first = 130 gives 120, which lies before the
    // range, so the walk starts at 180.
    if (at < first) at += unit;
    std::vector<gap> out;
    std::size_t next = static_cast<std::size_t>(
        std::lower_bound(readings.begin(), readings.end(), at,
                         [](const reading_mark& r, std::int64_t t) { return r.at < t; }) -
        readings.begin());
    for (; at <= last; at += unit) {
        while (next < readings.size() && readings[next].at < at) ++next;
        const bool read = next < readings.size() && readings[next].at == at;
        if (read && !(readings[next].flags & 0x80)) continue;
        const gap_reason reason = read ? gap_reason::no_data : gap_reason::never_read;
        // A present reading or a change of reason ends the gap, because its end is then no longer
        // one unit back.
        if (!out.empty() && out.back().reason == reason && out.back().to == at - unit) {
            out.back().to = at;
            ++out.back().units;
        } else {
            out.push_back({at - unit, at, 1, reason});
        }
    }
    return out;
}

} // namespace tavlar::history
