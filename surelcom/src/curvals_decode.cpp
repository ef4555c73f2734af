/*
 * Decodes a current-values message into its fields, or only into its serial number. Both entry
 * points insist on the length, the marker byte and the check over the first 22 bytes before they
 * use a field, and multi-byte numbers are low byte first.
 */
#include "curvals_decode.h"

#include "sum255.h"

namespace surel::curvals {
namespace {

uint32_t u32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool head_ok(const uint8_t* message) { return sum255_ok(message, kShortLength); }

} // namespace

Decoded decode(const uint8_t* message, size_t n, current_values& values) {
    if (n < kShortLength)
        return Decoded::Damaged;
    if (message[1] != kMessageMarker)
        return Decoded::Foreign;
    if (!head_ok(message))
        return Decoded::Damaged;
    values.status = message[19];
    values.counter1 = u32le(message + 2);
    values.counter2 = u32le(message + 6);
    values.counter3 = u32le(message + 10);
    values.scale = message[14];
    // Bytes 0x2C 0x01 make 300, stored as 30.0.
    values.tenths = static_cast<float>(message[15] | message[16] << 8) / 10.0f;
    values.medium = message[20] < 4 ? message[20] : 0;
    return Decoded::Valid;
}

int32_t serial(const uint8_t* message, size_t n, bool& valid) {
    valid = n >= kLongLength && message[1] == kMessageMarker && head_ok(message);
    // An intact message whose byte 0 is not 26 gives -1 with valid still true: no serial, not
    // damage.
    if (!valid || message[0] != kLongLength)
        return -1;
    if (!sum255_ok(message + 22, 4)) {
        valid = false;
        return -1;
    }
    return message[22] | message[23] << 8 | message[24] << 16;
}

} // namespace surel::curvals
