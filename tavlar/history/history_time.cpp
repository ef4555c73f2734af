/*
 * Converts between day counts and whole minutes, formats minutes as text, and places a reading in
 * its period and cell. Calendar work goes from minutes through day_count_of to decode_date_time,
 * and minute_of brings a month's start back to minutes. A reading closes the interval before it,
 * so period_start_of_reading and cell_index both step back by unit_minutes first; changing one
 * without the other would shift readings between cells.
 */
#include "history_time.h"

#include "date_time.h"

#include <cmath>
#include <cstdio>

namespace tavlar::history {
namespace {

// 1 January 1970 as a day count since 30 December 1899.
constexpr std::int64_t epoch_days = 25569;

} // namespace

// Rounding absorbs the binary error of a day fraction: 25569.5 gives 36820080 - 36819360 = 720,
// noon of the first day.
std::int64_t minute_of(double day_count) { return std::llround(day_count * 1440.0) - epoch_days * 1440; }

// Division truncates toward zero, so a negative remainder needs one more step down: -1 with step
// 60 gives q = 0, then -1, hence -60.
static std::int64_t floor_to(std::int64_t value, std::int64_t step) {
    const std::int64_t q = value / step;
    return (value % step < 0 ? q - 1 : q) * step;
}

// Whole days plus the time of day as the core encodes it, so the instants
// equal those of a model read from an image.
double day_count_of(std::int64_t minute) {
    const std::int64_t day = floor_to(minute, 1440);
    const auto rest = static_cast<int>(minute - day);
    return static_cast<double>(day / 1440 + epoch_days) + safe_time(rest / 60, rest % 60, 0);
}

static std::string format_minute(std::int64_t minute, char separator) {
    const date_parts p = decode_date_time(day_count_of(minute));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d", p.year, p.month, p.day, separator, p.hour,
                  p.minute);
    return buf;
}

std::string minute_text(std::int64_t minute) { return format_minute(minute, ' '); }
std::string iso_minute_text(std::int64_t minute) { return format_minute(minute, 'T'); }

std::int64_t unit_minutes(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return 1;
    case archive_kind::hour: return 60;
    default: return 1440;
    }
}

std::int64_t period_start_of_reading(archive_kind kind, std::int64_t minute) {
    const std::int64_t covered = minute - unit_minutes(kind); // start of the interval the reading closes
    switch (kind) {
    case archive_kind::minute: return floor_to(covered, 60);
    case archive_kind::hour: return floor_to(covered, 1440);
    default: {
        // A reading at 44640, the midnight that opens 1 February 1970, covers 31 January, so its
        // month starts at 0 and not at 44640.
        const std::int64_t day = floor_to(covered, 1440);
        const date_parts p = decode_date_time(day_count_of(day));
        return minute_of(safe_date(p.year, p.month, 1));
    }
    }
}

std::int64_t period_end(archive_kind kind, std::int64_t start) {
    switch (kind) {
    case archive_kind::minute: return start + 60;
    case archive_kind::hour: return start + 1440;
    default: {
        const date_parts p = decode_date_time(day_count_of(start));
        return start + 1440 * static_cast<std::int64_t>(days_in_month(p.year, p.month));
    }
    }
}

// With start 0, the daily reading at 44640 gets cell 30. The result is not limited to the period,
// so the caller checks its range.
int cell_index(archive_kind kind, std::int64_t start, std::int64_t minute) {
    return static_cast<int>((minute - unit_minutes(kind) - start) / unit_minutes(kind));
}

const char* kind_name(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return "minute";
    case archive_kind::hour: return "hour";
    default: return "day";
    }
}

} // namespace tavlar::history
