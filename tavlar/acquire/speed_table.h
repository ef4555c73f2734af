// The link speeds: index 0..8 of the speed table, their bit rates, the key the
// library takes (115200 / bit rate), and the seven items of the viewer's list.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavlar::acquire {

inline constexpr int speed_count = 9;
// The speed index a fresh acquisition state starts with (9600 bit/s).
inline constexpr std::uint8_t default_speed_index = 4;

// Bit rate of a speed index; indexes above 8 give 9600.
int speed_bits(std::uint8_t speed_index);

// Key handed to s5_set_port: 115200 divided by the bit rate.
int speed_key(std::uint8_t speed_index);

// The speed index of a bit rate written in decimal ("57600"), or nothing.
std::optional<std::uint8_t> speed_index_of(std::string_view bits_text);

// "600, 1200, ..., 115200" for usage and error texts.
std::string_view speed_list_text();

// The viewer's speed list offers 600..19200 and 57600: item 0..5 selects
// index 0..5, item 6 index 7.
inline constexpr int speed_item_count = 7;
std::uint8_t speed_index_of_item(int item);
// The list item showing a speed index; indexes 6 and 8 are not offered (-1).
int speed_item_of_index(std::uint8_t speed_index);

} // namespace tavlar::acquire
