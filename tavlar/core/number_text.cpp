#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavlar {
namespace {

constexpr int max_significant = 10;

// x with exactly n decimals (at most 10 significant digits).
std::string fixed_text(double x, int n) {
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";
    const double ax = std::fabs(x);

    // 17 significant digits identify the double; the decimal rounding below then
    // works on that expansion, once, at the earlier of the two limits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 16);
    *res.ptr = '\0';
    std::string digits;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = std::atoi(std::strchr(buf, 'e') + 1); // power of ten of digits[0]

    const int keep = std::min(max_significant, exp10 + 1 + n);
    if (keep < 0 || ax == 0) {
        digits.clear();
    } else {
        const bool round_up = keep < static_cast<int>(digits.size()) && digits[keep] >= '5';
        digits.resize(keep);
        if (round_up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++exp10;
            }
        }
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;

    // Digit at power p is digits[exp10 - p] when it exists, else 0.
    auto digit_at = [&](int p) {
        const int idx = exp10 - p;
        return (idx >= 0 && idx < static_cast<int>(digits.size())) ? digits[idx] : '0';
    };
    std::string out;
    if (x < 0 && !zero) out += '-';
    for (int p = std::max(exp10, 0); p >= 0; --p) out += digit_at(p);
    if (n > 0) {
        out += '.';
        for (int p = -1; p >= -n; --p) out += digit_at(p);
    }
    return out;
}

} // namespace

std::string fixed_point_text(double x, int decimals) {
    const double ax = std::fabs(x);
    return fixed_text(x, (ax > 0 && ax <= 0.001) ? 5 : std::max(decimals, 0));
}

std::string fixed_decimals_text(double x, int decimals) { return fixed_text(x, std::max(decimals, 0)); }

std::string two_digits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

} // namespace tavlar
