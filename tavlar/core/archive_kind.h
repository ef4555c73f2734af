// The three interval archives of the meter and their time units.
#pragma once

#include <cstdint>

namespace tavlar {

enum class archive_kind : std::uint8_t { minute = 0, hour = 1, day = 2 };

// The time unit of a kind in days: a minute, an hour or a day.
constexpr double kind_unit(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return 1.0 / 1440.0;
    case archive_kind::hour: return 1.0 / 24.0;
    default: return 1.0;
    }
}

// Cells of one block of a kind: 60 per hour, 24 per day, 31 per month.
constexpr int cells_per_block(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return 60;
    case archive_kind::hour: return 24;
    default: return 31;
    }
}

} // namespace tavlar
