// Instants of the history: whole minutes since 1 January 1970 00:00 of the
// meter's own clock (no time zone), and their link to the viewer's day counts.
#pragma once

#include "archive_kind.h"

#include <cstdint>
#include <string>

namespace tavlar::history {

// Minutes since 1970-01-01 00:00 of a day count (rounded to the minute).
std::int64_t minute_of(double day_count);
// The day count of a minute instant.
double day_count_of(std::int64_t minute);

// "YYYY-MM-DD HH:MM" of a minute instant.
std::string minute_text(std::int64_t minute);
// "YYYY-MM-DDTHH:MM" of a minute instant.
std::string iso_minute_text(std::int64_t minute);

// The unit of a kind in minutes: 1, 60 or 1440.
std::int64_t unit_minutes(archive_kind kind);

// Start of the meter's period (block) that holds the reading taken at `minute`:
// the hour, day or month that ends with or contains that reading.
std::int64_t period_start_of_reading(archive_kind kind, std::int64_t minute);
// End of the period that starts at `start` (an hour, a day, or the meter's month length).
std::int64_t period_end(archive_kind kind, std::int64_t start);
// Cell index of the reading at `minute` in the period starting at `start`.
int cell_index(archive_kind kind, std::int64_t start, std::int64_t minute);

// Name of a kind as the command line and the store's documents write it.
const char* kind_name(archive_kind kind);

} // namespace tavlar::history
