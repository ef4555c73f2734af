// The years a meter's clock record can hold: the year is stored as one byte
// counted from 1972, so a computer clock outside 1972..2227 would be written
// as another year. The clock write refuses such a date before any traffic.
#pragma once

#include <ctime>

namespace tavlar::acquire {

inline constexpr int clock_first_year = 1972;
inline constexpr int clock_last_year = clock_first_year + 255;

// True when the meter's clock record can hold the year (e.g. 2008).
constexpr bool clock_year_fits(int year) { return year >= clock_first_year && year <= clock_last_year; }

// The computer's local date and time now.
std::tm local_time_now();

} // namespace tavlar::acquire
