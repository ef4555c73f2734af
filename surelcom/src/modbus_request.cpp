/*
 * Builds the meter's Modbus RTU frames in a buffer of the caller and checks received ones. Both
 * request builders fill in the header, then append a CRC over everything before it; the reply
 * check relies on that same CRC order. The clock and address helpers only lay out data bytes,
 * which the caller passes on to the write builder. No state is kept between calls.
 */
#include "modbus_request.h"

#include <cstring>

namespace surel::modbus {
namespace {

// Keeps the last two decimal digits: 59 becomes 0x59, and 123 would become 0x23.
uint8_t bcd(int value) { return static_cast<uint8_t>((value % 10) | ((value / 10 % 10) << 4)); }

// Needs two free bytes after the n covered ones. The low byte must come first, or the CRC over the
// whole frame would not come out as 0.
void put_crc(uint8_t* frame, int n) {
    const uint16_t crc = crc16(frame, static_cast<size_t>(n));
    frame[n] = static_cast<uint8_t>(crc & 0xFF);
    frame[n + 1] = static_cast<uint8_t>(crc >> 8);
}

} // namespace

uint16_t crc16(const uint8_t* bytes, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

int build_read_request(uint8_t address, uint16_t reg, uint8_t* out) {
    out[0] = address;
    out[1] = kFuncRead;
    out[2] = static_cast<uint8_t>(reg & 0xFF);
    out[3] = static_cast<uint8_t>(reg >> 8);
    out[4] = 0;
    out[5] = 0;
    put_crc(out, 6);
    return kReadRequestSize;
}

// The count k sits in byte 6 and is covered by the CRC. With k = 0 data is not touched and may be
// null.
int build_write_request(uint8_t address, uint16_t reg, const uint8_t* data, uint8_t k, uint8_t* out) {
    out[0] = address;
    out[1] = kFuncWrite;
    out[2] = static_cast<uint8_t>(reg & 0xFF);
    out[3] = static_cast<uint8_t>(reg >> 8);
    out[4] = 0;
    out[5] = 0;
    out[6] = k;
    if (k > 0)
        std::memcpy(out + 7, data, k);
    put_crc(out, 7 + k);
    return write_request_size(k);
}

std::array<uint8_t, kClockBytes> clock_record(const std::tm& local) {
    const int year = local.tm_year + 1900;
    // The day byte has only two bits for its tens digit; the top two bits
    // carry the leap-year phase so the meter's calendar can follow February.
    const uint8_t day = static_cast<uint8_t>((local.tm_mday % 10) | ((local.tm_mday / 10 & 3) << 4) |
                                             ((year % 4) << 6));
    // 1972 is a multiple of 4, so the year byte and the phase in the day byte agree. 31 December
    // 2023 gives year 51 and day 0xF1: phase 3, tens 3, units 1.
    return {static_cast<uint8_t>(year - 1972), bcd(local.tm_sec), bcd(local.tm_min), bcd(local.tm_hour),
            day, bcd(local.tm_mon + 1), 0, 0};
}

std::array<uint8_t, kFrameAddressBytes> frame_address_data(uint32_t frame_address, bool flag) {
    return {static_cast<uint8_t>(frame_address & 0xFF), static_cast<uint8_t>(frame_address >> 8 & 0xFF),
            static_cast<uint8_t>(frame_address >> 16 & 0xFF), static_cast<uint8_t>(flag ? 255 : 0)};
}

ReplyCheck check_reply(const uint8_t* reply, size_t n) {
    ReplyCheck check;
    // CRC over the whole frame including the received CRC is 0 for an intact frame.
    if (n < 4 || crc16(reply, n) != 0)
        return check;
    check.crc_ok = true;
    // The minimum of 4 bytes checked above keeps reply[2] within the frame.
    if (reply[1] & kExceptionBit) {
        check.exception = true;
        check.exception_code = reply[2];
    }
    return check;
}

} // namespace surel::modbus
