// Decoding of the meter's current-values message: pure functions over bytes.
#pragma once

#include "surelcom.h"

#include <cstddef>
#include <cstdint>

namespace surel::curvals {

inline constexpr size_t kBufferSize = 100;    // the slot's message buffer
inline constexpr uint8_t kMessageMarker = 35; // byte 1 of every current-values message
inline constexpr size_t kShortLength = 22;
inline constexpr size_t kLongLength = 26; // carries the device serial number

enum class Decoded {
    Valid,
    Foreign,  // byte 1 is not the current-values marker
    Damaged,  // bytes 0..21 fail their check
};

// Decodes a message held in a buffer of n bytes (n >= 22) into values; values
// is written only when the result is Valid.
Decoded decode(const uint8_t* message, size_t n, current_values& values);

// Serial number of a message in a buffer of n bytes (n >= 26): -1 unless the
// message is 26 bytes long with an intact serial group. valid is false when
// the message or its serial group is damaged.
int32_t serial(const uint8_t* message, size_t n, bool& valid);

} // namespace surel::curvals
