// The meter's BCD date and time fields (each with its own number of tens bits).
#pragma once

#include <cstdint>

namespace surel {

// Minute: units bits 0..3, tens bits 4..7.
inline uint16_t bcd_minute(uint8_t b) { return static_cast<uint16_t>((b & 15) + (b >> 4) * 10); }
// Hour and day: units bits 0..3, tens bits 4..5 (the higher bits are ignored).
inline uint16_t bcd_hour(uint8_t b) { return static_cast<uint16_t>((b & 15) + ((b >> 4) & 3) * 10); }
inline uint16_t bcd_day(uint8_t b) { return bcd_hour(b); }
// Month: units bits 0..3, tens bit 4.
inline uint16_t bcd_month(uint8_t b) { return static_cast<uint16_t>((b & 15) + ((b >> 4) & 1) * 10); }

// Time of day as a fraction of a day from BCD minute and hour bytes; -1.0
// when the minute is 60 or more or the hour 24 or more.
inline double meter_time_of_day(uint8_t minute_byte, uint8_t hour_byte) {
    const int minute = bcd_minute(minute_byte);
    const int hour = bcd_hour(hour_byte);
    if (minute >= 60 || hour >= 24)
        return -1.0;
    return (hour * 60 + minute) / 1440.0;
}

} // namespace surel
