// A whole decimal number typed by a user: digits only (no sign, no blanks, no
// trailing text), within [low, high]; nothing when the text is not one.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tavlar {

inline std::optional<long> whole_number_in(std::string_view text, long low, long high) {
    long n = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    const auto [stop, error] = std::from_chars(text.data(), end, n);
    if (error != std::errc{} || stop != end || n < low || n > high)
        return std::nullopt;
    return n;
}

} // namespace tavlar
