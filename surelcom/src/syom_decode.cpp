/*
 * Turns the carrier's received bytes into values, without using the line or any shared state. The
 * decoders do not check sums themselves, so header_ok must pass before header_free_bytes is used,
 * and entry_ok before decode_entry.
 */
#include "syom_decode.h"

#include "meter_time.h"
#include "sum255.h"

namespace surel::syom {
namespace {

uint32_t u24le(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

} // namespace

int32_t memory_pages(uint8_t size_code) {
    static constexpr int32_t kPages[] = {4096, 8192, 16384, 2048, 1024};
    return size_code < 5 ? kPages[size_code] : 0;
}

bool header_ok(const uint8_t* header) { return sum255_ok(header + 1, 7); }

// For size code 3 (2048 pages) with header[3] = 0 and header[4] = 4, 1024 pages are in use and
// 1024 * 256 = 262144 bytes are free.
int32_t header_free_bytes(const uint8_t* header) {
    const uint8_t code = header[0] & 0x0F;
    if (code > 4)
        return 0;
    const int32_t used = header[3] | header[4] << 8;
    const int32_t free_pages = memory_pages(code) - used;
    return free_pages > 0 ? free_pages * kPageBytes : 0;
}

bool entry_ok(const uint8_t* entry, uint8_t requested_index) {
    return sum255_ok(entry + 1, 16) && entry[0] == requested_index;
}

// The bytes read at 1..14 all lie inside the group that entry_ok sums.
Entry decode_entry(const uint8_t* entry) {
    Entry e;
    e.index = entry[0];
    e.type_code = entry[1];
    e.first_value = u24le(entry + 5);
    e.device_number = u24le(entry + 8);
    e.time_of_day = meter_time_of_day(entry[11], entry[12]);
    e.day = bcd_day(entry[13]);
    e.month = bcd_month(entry[14]);
    return e;
}

int type_message_code(uint8_t type_code) {
    switch (type_code) {
    case 24: return 117;
    case 55: return 118;
    case 71: return 120;
    default: return 119;
    }
}

} // namespace surel::syom
