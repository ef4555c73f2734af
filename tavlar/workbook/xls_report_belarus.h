// Number and duration texts of the report of type "Belarus".
#pragma once

#include <string>

namespace tavlar {

// A whole number taken as an unsigned 16-bit value, in decimal, with a
// leading zero when it has one digit.
std::string two_digit_text(long long n);

// A span of days as hours and minutes, "hh:mm" (hours not limited to a day).
std::string hours_minutes_text(double days);

// A span of days as whole minutes.
std::string minutes_text(double days);

} // namespace tavlar
