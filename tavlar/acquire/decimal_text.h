// Decimal integers as the user or the command line writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlar {

// An optional sign and 1..18 decimal digits, nothing else (no blanks).
std::optional<int64_t> parse_decimal(std::string_view text);

} // namespace tavlar
