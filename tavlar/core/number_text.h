// The one way every number of the reports is written.
#pragma once

#include <string>

namespace tavlar {

// x in fixed notation with `decimals` decimals (5 when 0 < |x| <= 0.001), at most
// 10 significant digits, halves rounded away from zero, "." as separator always.
std::string fixed_point_text(double x, int decimals);

// x with exactly `decimals` decimals whatever its size, otherwise as
// fixed_point_text: one format per column of a machine-read file.
std::string fixed_decimals_text(double x, int decimals);

// v with a leading zero below 10 ("07"), for dates and times.
std::string two_digits(int v);

} // namespace tavlar
