// Small hand-built archive blocks for the model and table tests.
#pragma once

#include <surelcom.h>

#include <cstdint>
#include <functional>

namespace tavlar::test {

// Reading of cell k (the reading at the end of unit k) of a block.
using reading_fn = std::function<std::int32_t(int k)>;

inline arc_cell good_cell(std::int32_t counter, std::uint8_t flags = 0) {
    return arc_cell{counter, 0, flags, 1};
}

inline hour_block make_hour_block(int y, int m, int d, int h, const reading_fn& reading) {
    hour_block b{};
    b.year = static_cast<std::uint16_t>(y), b.month = static_cast<std::uint16_t>(m);
    b.day = static_cast<std::uint16_t>(d), b.hour = static_cast<std::uint16_t>(h);
    for (int k = 0; k < 60; ++k) b.cells[k] = good_cell(reading(k));
    b.valid = 1;
    return b;
}

inline day_block make_day_block(int y, int m, int d, const reading_fn& reading) {
    day_block b{};
    b.year = static_cast<std::uint16_t>(y), b.month = static_cast<std::uint16_t>(m);
    b.day = static_cast<std::uint16_t>(d);
    for (int k = 0; k < 24; ++k) b.cells[k] = good_cell(reading(k));
    b.valid = 1;
    return b;
}

inline month_block make_month_block(int y, int m, const reading_fn& reading) {
    month_block b{};
    b.year = static_cast<std::uint16_t>(y), b.month = static_cast<std::uint16_t>(m);
    for (int k = 0; k < 31; ++k) b.cells[k] = good_cell(reading(k));
    b.valid = 1;
    return b;
}

// Descriptors with the given block counts; tons for the kinds asked.
inline archive_descriptors make_descriptors(std::uint16_t months, std::uint16_t days,
                                            std::uint16_t hours, bool tons = false) {
    archive_descriptors d{};
    d.day.count = months, d.hour.count = days, d.minute.count = hours;
    const std::uint8_t units = tons ? 4 : 0;
    d.day.units = d.hour.units = d.minute.units = units;
    return d;
}

} // namespace tavlar::test
