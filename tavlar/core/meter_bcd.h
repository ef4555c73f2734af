// The meter's BCD date and time fields as the viewer reads them from event
// records: each field has its own number of tens bits.
#pragma once

#include <cstdint>

namespace tavlar {

// Minute: units bits 0..3, tens bits 4..7.
constexpr int bcd_minute(std::uint8_t b) { return (b & 15) + (b >> 4) * 10; }
// Hour and day: units bits 0..3, tens bits 4..5 (higher bits ignored).
constexpr int bcd_hour(std::uint8_t b) { return (b & 15) + ((b >> 4) & 3) * 10; }
constexpr int bcd_day(std::uint8_t b) { return bcd_hour(b); }
// Month: units bits 0..3, tens bit 4.
constexpr int bcd_month(std::uint8_t b) { return (b & 15) + ((b >> 4) & 1) * 10; }

} // namespace tavlar
