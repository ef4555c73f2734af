/*
 * Maps a speed index to its bit rate and library code; indexes above 8 count as 9600, code 12.
 */
#include "acquisition/speed_table.h"

namespace tavlar {

int speed_bits_per_second(uint8_t speed_index) {
    static constexpr int rates[] = {600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return rates[speed_index < 9 ? speed_index : 4];
}

int speed_code(uint8_t speed_index) { return 115200 / speed_bits_per_second(speed_index); }

} // namespace tavlar
