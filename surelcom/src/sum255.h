// The meter's integrity rule: every group of bytes ends with a check byte that
// makes the unsigned sum of the group 255 modulo 256.
#pragma once

#include <cstddef>
#include <cstdint>

namespace surel {

// Unsigned byte sum modulo 256.
inline uint8_t byte_sum(const uint8_t* bytes, size_t n) {
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum);
}

// True when the n bytes (check byte included) sum to 255.
inline bool sum255_ok(const uint8_t* bytes, size_t n) { return byte_sum(bytes, n) == 255; }

// The check byte to append after n value bytes.
inline uint8_t sum255_check_byte(const uint8_t* bytes, size_t n) {
    return static_cast<uint8_t>(255 - byte_sum(bytes, n));
}

} // namespace surel
