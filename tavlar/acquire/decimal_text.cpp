/*
 * Reads signed decimal text into a 64-bit integer, giving no value if anything else appears.
 */
#include "acquire/decimal_text.h"

namespace tavlar {

std::optional<int64_t> parse_decimal(std::string_view text) {
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        at = 1;
    }
    // Rejects empty text and a lone sign; 18 digits stay below 2^63, so the loop cannot overflow.
    if (at == text.size() || text.size() - at > 18)
        return std::nullopt;
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

} // namespace tavlar
