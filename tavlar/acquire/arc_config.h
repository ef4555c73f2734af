// The archive configuration model: how the meter's memory is shared between
// the day, hour and minute archives (depths, start addresses, units).
#pragma once

#include "surelcom.h"

#include <array>
#include <cstdint>
#include <span>

namespace tavlar::acquire {

// Bytes per period of each archive in the meter's memory.
inline constexpr std::int32_t day_period_bytes = 256;   // a month of the day archive
inline constexpr std::int32_t hour_period_bytes = 200;  // a day of the hour archive
inline constexpr std::int32_t minute_period_bytes = 488; // an hour of the minute archive
inline constexpr std::int32_t memory_unit_bytes = 32768; // memory size code unit

// Archive descriptors behind the "Tuning of archives" page.
class tarcdescr_i {
public:
    std::int32_t mem_size = memory_unit_bytes;
    std::int32_t arc_end = 0;
    std::uint16_t day_depth = 24;
    std::uint32_t day_start = 0;
    std::uint8_t day_flags = 0;
    std::uint16_t hour_depth = 62;
    std::uint32_t hour_start = 0;
    std::uint8_t hour_flags = 0;
    std::uint16_t min_depth = 24;
    std::uint32_t min_start = 0;
    std::uint8_t min_flags = 0;
    bool updating = false; // set while the page shows the values; edits meanwhile are ignored

    tarcdescr_i() { apply_address_rule(); }
    virtual ~tarcdescr_i() = default;

    // Start addresses and end from the depths.
    void apply_address_rule();
    // From an archive image: memory size code and the descriptors as stored
    // (start addresses kept as delivered).
    void load_image(std::uint8_t memory_size_code, const archive_descriptors& d);
    // From a configuration reply: memory code in byte 3, descriptors in 4..24
    // (missing bytes read as 0).
    void load_reply(std::span<const std::uint8_t> reply);
    // New depths from the page. An edit that would make a fitting
    // configuration overflow is undone (false); otherwise taken (true).
    bool edit_depths(int day, int hour, int minute);
    // Units from the page: tons writes 4, cubic metres 0.
    void set_units(bool day_tons, bool hour_tons, bool minute_tons);

    bool fits() const { return mem_size >= arc_end; }
    // Share of the memory taken, 0..100 truncated; 100 when the size is 0.
    int gauge_percent() const;
    // The 21-byte block of the configuration write: day, hour, minute groups of
    // depth (2), start (3), flags & 7, check byte (the 7 bytes sum to 255).
    std::array<std::uint8_t, 21> write_block() const;

    // The page shows "tons" when any of bits 0..2 is set.
    static bool is_tons(std::uint8_t flags) { return (flags & 7) != 0; }
};

// The descriptors of the archive the viewer holds.
class tarcdescr_act : public tarcdescr_i {
public:
    bool arc_present = false; // an image is held and these came from it
};

} // namespace tavlar::acquire
