/*
 * Converts between a speed index, its bit rate, the library's key and the viewer's list item. The
 * one rate table feeds the lookups both ways and the user-facing list, so these cannot disagree.
 */
#include "speed_table.h"

#include <array>
#include <charconv>
#include <string>

namespace tavlar::acquire {
namespace {

constexpr std::array<int, speed_count> bit_rates = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

int speed_bits(std::uint8_t speed_index) {
    return bit_rates[speed_index < speed_count ? speed_index : default_speed_index];
}

// Each rate divides 115200 exactly: 600 gives 192, 9600 gives 12, 115200 gives 1.
int speed_key(std::uint8_t speed_index) { return 115200 / speed_bits(speed_index); }

std::optional<std::uint8_t> speed_index_of(std::string_view bits_text) {
    int bits = 0;
    const auto [end, error] = std::from_chars(bits_text.data(), bits_text.data() + bits_text.size(), bits);
    // The whole text must be the number, so "9600x" and an empty text are both refused.
    if (error != std::errc{} || end != bits_text.data() + bits_text.size())
        return std::nullopt;
    for (int i = 0; i < speed_count; ++i)
        if (bit_rates[size_t(i)] == bits)
            return std::uint8_t(i);
    return std::nullopt;
}

std::string_view speed_list_text() {
    // Static, because the returned view points into this string.
    static const std::string text = [] {
        std::string list;
        for (const int bits : bit_rates)
            list += (list.empty() ? "" : ", ") + std::to_string(bits);
        return list;
    }();
    return text;
}

std::uint8_t speed_index_of_item(int item) { return std::uint8_t(item == 6 ? 7 : item); }

int speed_item_of_index(std::uint8_t speed_index) {
    if (speed_index <= 5)
        return speed_index;
    return speed_index == 7 ? 6 : -1;
}

} // namespace tavlar::acquire
