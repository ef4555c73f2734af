// The archive carrier's header and directory entries: pure functions over the
// bytes as received.
#pragma once

#include "device_constants.h"

#include <cstddef>
#include <cstdint>

namespace surel::syom {

inline constexpr int kHeaderSize = 16;
inline constexpr int kEntrySize = 32;
inline constexpr int kPageBytes = 256;
inline constexpr uint8_t kTypeMeterV3 = 71; // the only type the viewer loads

// Carrier command bytes and the replies that accept them.
inline constexpr uint8_t kCmdHeader = 19, kAckHeader = 199;
inline constexpr uint8_t kCmdEntry = 20, kAckEntry = 200;
inline constexpr uint8_t kCmdClear = 21, kAckClear = 201;
inline constexpr uint8_t kCmdSend = device::kCmdDownload; // after the speed switch: send the header

// Pages of 256 bytes for a memory size code 0..4; 0 for codes above 4.
int32_t memory_pages(uint8_t size_code);

// Bytes 1..7 of the header form one sum-255 group (byte 0 is outside it).
bool header_ok(const uint8_t* header);
// Archives stored, from a checked header.
inline uint8_t header_archive_count(const uint8_t* header) { return header[2]; }
// Free memory in bytes: (pages of the size code - pages in use) * 256, never
// negative; 0 for an unknown size code.
int32_t header_free_bytes(const uint8_t* header);

// An entry is accepted when bytes 1..16 sum to 255 and byte 0 is the index asked for.
bool entry_ok(const uint8_t* entry, uint8_t requested_index);

// Fields of a directory entry, before the type name is attached.
struct Entry {
    uint8_t index = 0;
    uint8_t type_code = 0;
    uint32_t first_value = 0;
    uint32_t device_number = 0;
    double time_of_day = -1.0;
    uint16_t month = 0;
    uint16_t day = 0;
};
Entry decode_entry(const uint8_t* entry);

// Code of the library message naming an archive type.
int type_message_code(uint8_t type_code);

} // namespace surel::syom
