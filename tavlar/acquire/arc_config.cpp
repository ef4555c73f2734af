/*
 * Lays the day, hour and minute archives one after another in the meter's memory, and converts
 * that layout from an image or a reply and into the write block. Loading keeps the start addresses
 * as delivered, whereas a depth edit recomputes them from the depths. The end address is derived
 * from the minute group in both cases, and the fit test and the gauge rely on it being current.
 */
#include "arc_config.h"

namespace tavlar::acquire {
namespace {

// Numbers go out low byte first, and the start keeps only its low 24 bits. The check byte is the
// complement of the sum of the first six: a sum of 0x12 gives 0xED, and together they make 0xFF.
void put_group(std::uint8_t* out, std::uint16_t depth, std::uint32_t start, std::uint8_t flags) {
    out[0] = std::uint8_t(depth);
    out[1] = std::uint8_t(depth >> 8);
    out[2] = std::uint8_t(start);
    out[3] = std::uint8_t(start >> 8);
    out[4] = std::uint8_t(start >> 16);
    out[5] = std::uint8_t(flags & 7);
    std::uint8_t sum = 0;
    for (int i = 0; i < 6; ++i)
        sum = std::uint8_t(sum + out[i]);
    out[6] = std::uint8_t(~sum);
}

} // namespace

// With the default depths 24, 62 and 24 the hours start at 24 * 256 + 256 = 6400, the minutes at
// 6400 + 62 * 200 = 18800, and the end is 18800 + 24 * 488 = 30512.
void tarcdescr_i::apply_address_rule() {
    day_start = 256;
    hour_start = std::uint32_t(day_depth) * day_period_bytes + 256;
    min_start = hour_start + std::uint32_t(hour_depth) * hour_period_bytes;
    arc_end = std::int32_t(min_start + std::uint32_t(min_depth) * minute_period_bytes);
}

void tarcdescr_i::load_image(std::uint8_t memory_size_code, const archive_descriptors& d) {
    day_depth = d.day.count;
    day_start = d.day.start_address;
    day_flags = d.day.units;
    hour_depth = d.hour.count;
    hour_start = d.hour.start_address;
    hour_flags = d.hour.units;
    min_depth = d.minute.count;
    min_start = d.minute.start_address;
    min_flags = d.minute.units;
    mem_size = std::int32_t(memory_size_code) * memory_unit_bytes;
    arc_end = std::int32_t(min_start + std::uint32_t(min_depth) * minute_period_bytes);
}

void tarcdescr_i::load_reply(std::span<const std::uint8_t> reply) {
    const auto at = [&](std::size_t i) -> std::uint32_t { return i < reply.size() ? reply[i] : 0; };
    const auto group = [&](std::size_t o, std::uint16_t& depth, std::uint32_t& start, std::uint8_t& flags) {
        depth = std::uint16_t(at(o) | at(o + 1) << 8);
        start = at(o + 2) | at(o + 3) << 8 | at(o + 4) << 16;
        flags = std::uint8_t(at(o + 5));
    };
    mem_size = std::int32_t(at(3)) * memory_unit_bytes;
    group(4, day_depth, day_start, day_flags);
    group(11, hour_depth, hour_start, hour_flags);
    group(18, min_depth, min_start, min_flags);
    arc_end = std::int32_t(min_start + std::uint32_t(min_depth) * minute_period_bytes);
}

bool tarcdescr_i::edit_depths(int day, int hour, int minute) {
    const auto old_day = day_depth, old_hour = hour_depth, old_min = min_depth;
    // Must be taken before the depths change. A configuration that already overflows accepts any
    // edit, even one that still overflows, so it can be brought down in several steps.
    const bool fitted = mem_size >= arc_end;
    day_depth = std::uint16_t(day);
    hour_depth = std::uint16_t(hour);
    min_depth = std::uint16_t(minute);
    apply_address_rule();
    if (fitted && mem_size < arc_end) {
        day_depth = old_day;
        hour_depth = old_hour;
        min_depth = old_min;
        apply_address_rule();
        return false;
    }
    return true;
}

void tarcdescr_i::set_units(bool day_tons, bool hour_tons, bool minute_tons) {
    day_flags = day_tons ? 4 : 0;
    hour_flags = hour_tons ? 4 : 0;
    min_flags = minute_tons ? 4 : 0;
}

int tarcdescr_i::gauge_percent() const {
    if (mem_size == 0)
        return 100;
    // The default layout gives 30512 / 32768, truncated to 93.
    return int(double(arc_end) / double(mem_size) * 100.0);
}

std::array<std::uint8_t, 21> tarcdescr_i::write_block() const {
    std::array<std::uint8_t, 21> block{};
    put_group(block.data(), day_depth, day_start, day_flags);
    put_group(block.data() + 7, hour_depth, hour_start, hour_flags);
    put_group(block.data() + 14, min_depth, min_start, min_flags);
    return block;
}

} // namespace tavlar::acquire
