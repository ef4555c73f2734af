// Guard values fixed by the meter's and the carrier's firmware. The library
// and the simulator both take them from here, so the two can never disagree.
// A device performs a guarded command only when it arrives with exactly these
// values, which keeps a stray or corrupted request from erasing or rewriting
// anything.
#pragma once

#include <cstdint>

namespace surel::device {

// Command byte, sent after the speed switch, that starts the archive download
// of the meter and the header transfer of the carrier.
inline constexpr uint8_t kCmdDownload = 113;

// Modbus register that unlocks writes (read request, function 3).
inline constexpr uint16_t kRegWriteUnlock = 0xC35A;
// Modbus register of the archive erase command (write request, function 16).
inline constexpr uint16_t kRegEraseArchive = 0xE7A5;
// Modbus register of the archive configuration write: the meter takes the
// three descriptor groups only under this number.
inline constexpr uint16_t kRegWriteConfig = 0xD1C3;
// Modbus register of the clock write: the meter sets its clock only under
// this number.
inline constexpr uint16_t kRegWriteClock = 0xB4E1;
// The single data byte of the erase command; any other byte is refused, so a
// request that merely hits the right register erases nothing.
inline constexpr uint8_t kEraseCode = 0x5A;

// Carrier clear: after the command byte the computer sends two confirmation
// bytes and the carrier answers each; it erases its archives only after both
// steps of exactly this sequence.
inline constexpr uint8_t kCarrierClearConfirm1 = 0xA5;
inline constexpr uint8_t kCarrierClearAnswer1 = 0x5A;
inline constexpr uint8_t kCarrierClearConfirm2 = 0x3C;
inline constexpr uint8_t kCarrierClearAnswer2 = 0xC3;

} // namespace surel::device
