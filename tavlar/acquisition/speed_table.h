// The line speeds of the acquisition: index, bit rate and the library's speed code.
#pragma once

#include <cstdint>

namespace tavlar {

// Bit rate of a speed index 0..8 (600 .. 115200).
int speed_bits_per_second(uint8_t speed_index);

// Speed code handed to the library: 115200 divided by the bit rate.
int speed_code(uint8_t speed_index);

} // namespace tavlar
