// The one way every number of the reports is written.
#pragma once

#include <string>

namespace tavlar {

// x in fixed notation with `decimals` decimals (5 when 0 < |x| <= 0.001), at most
// 10 significant digits, halves rounded away from zero, "." as separator always.
std::string fixed_point_text(double x, int decimals);

} // namespace tavlar
