// Modbus RTU frames as this meter speaks them: pure builders and the reply
// check, no port access. The meter's variant sends the register number low
// byte first and always 0 in the register-count field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace surel::modbus {

inline constexpr uint8_t kFuncRead = 3;
inline constexpr uint8_t kFuncWrite = 16;
inline constexpr uint8_t kExceptionBit = 0x80;

// Plain (unguarded) registers.
inline constexpr uint16_t kRegArchiveConfig = 0;
inline constexpr uint16_t kRegEraseState = 1;
inline constexpr uint16_t kRegFrameAddress = 183;
inline constexpr uint16_t kRegArchiveFrame = 266;
inline constexpr uint16_t kRegCurrentValues = 267;
inline constexpr uint16_t kRegReadFrame = 268;
inline constexpr uint16_t kRegVersion = 269;

inline constexpr int kReadRequestSize = 8;
inline constexpr int kDescriptorBytes = 21;
inline constexpr int kClockBytes = 8;
inline constexpr int kFrameAddressBytes = 4;
// Write request size for k data bytes.
constexpr int write_request_size(int k) { return 9 + k; }

// Standard Modbus CRC-16 (reflected 0xA001, start 0xFFFF).
uint16_t crc16(const uint8_t* bytes, size_t n);

// Writes an 8-byte read request (function 3) into out; returns its length.
int build_read_request(uint8_t address, uint16_t reg, uint8_t* out);
// Writes a write request (function 16) with k data bytes; returns 9 + k.
int build_write_request(uint8_t address, uint16_t reg, const uint8_t* data, uint8_t k, uint8_t* out);

// The 8-byte clock record of a clock write for the given local time.
std::array<uint8_t, kClockBytes> clock_record(const std::tm& local);
// Data of the frame-address write: 24-bit address little-endian, then 255 or 0.
std::array<uint8_t, kFrameAddressBytes> frame_address_data(uint32_t frame_address, bool flag);

// Outcome of checking a received reply.
struct ReplyCheck {
    bool crc_ok = false;
    bool exception = false;
    uint8_t exception_code = 0;
};
// Checks CRC and exception bit of a reply of length n. A frame shorter than
// address, function and CRC (4 bytes) never passes.
ReplyCheck check_reply(const uint8_t* reply, size_t n);

} // namespace surel::modbus
