// Carrier header arithmetic and directory entry checks.
#include "meter_time.h"
#include "sum255.h"
#include "syom_decode.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Header = std::array<uint8_t, surel::syom::kHeaderSize>;
using Entry = std::array<uint8_t, surel::syom::kEntrySize>;

// Builds a header with a correct check byte at 7 over bytes 1 to 6. Byte 0 stays outside that sum,
// so a test may set any size code without spoiling the check.
Header header(uint8_t byte0, uint8_t count, uint16_t pages_used) {
    Header h{};
    h[0] = byte0;
    h[1] = 0x11;
    h[2] = count;
    h[3] = pages_used & 0xFF;
    h[4] = pages_used >> 8;
    h[7] = surel::sum255_check_byte(h.data() + 1, 6);
    return h;
}

TEST(SyomHeader, FreeBytesFromSizeCodeAndPagesInUse) {
    struct Case {
        const char* name;
        uint8_t byte0;
        uint16_t used;
        int32_t free_bytes;
    };
    // The low bits of byte 0 choose the capacity in 256-byte pages: 4096 for code 0, 8192 for 1,
    // 16384 for 2, 1024 for 4. With 100 pages used, 0x21 leaves 8092 * 256 = 2071552 bytes. More
    // pages used than exist, or an unknown code, gives 0 and not a negative number.
    const Case cases[] = {
        {"version 2, code 1", 0x21, 100, (8192 - 100) * 256},
        {"code 0", 0x10, 0, 4096 * 256},
        {"code 2", 0x02, 16383, 256},
        {"code 4 full", 0x04, 1024, 0},
        {"used beyond code 3", 0x03, 5000, 0},
        {"unknown code 7", 0x07, 0, 0},
    };
    for (const Case& c : cases) {
        const Header h = header(c.byte0, 9, c.used);
        EXPECT_TRUE(surel::syom::header_ok(h.data())) << c.name;
        EXPECT_EQ(surel::syom::header_free_bytes(h.data()), c.free_bytes) << c.name;
        EXPECT_EQ(surel::syom::header_archive_count(h.data()), 9) << c.name;
    }
}

TEST(SyomHeader, CheckCoversBytesOneToSevenOnly) {
    Header h = header(0x21, 3, 100);
    h[0] = 0x37;
    h[12] = 0x99;
    EXPECT_TRUE(surel::syom::header_ok(h.data()));
    h[6] ^= 1;
    EXPECT_FALSE(surel::syom::header_ok(h.data()));
}

// The check byte at 16 covers bytes 1 to 15. The index in byte 0 is not covered, so entry_ok has
// to compare it separately. Bytes 8 to 10 are the device number, low byte first: 0x01E240 =
// 123456.
Entry entry(uint8_t index, uint8_t type, uint8_t minute, uint8_t hour, uint8_t day, uint8_t month) {
    Entry e{};
    e[0] = index;
    e[1] = type;
    e[5] = 0x01;
    e[6] = 0x02;
    e[7] = 0x03;
    e[8] = 0x40;
    e[9] = 0xE2;
    e[10] = 0x01;
    e[11] = minute;
    e[12] = hour;
    e[13] = day;
    e[14] = month;
    e[16] = surel::sum255_check_byte(e.data() + 1, 15);
    e[20] = 0x55; // outside the check
    return e;
}

TEST(SyomEntry, DecodesFieldsAndRefusesWrongIndex) {
    const Entry e = entry(4, 55, 0x30, 0x13, 0x25, 0x11);
    ASSERT_TRUE(surel::syom::entry_ok(e.data(), 4));
    EXPECT_FALSE(surel::syom::entry_ok(e.data(), 5)) << "a right sum does not excuse a wrong index";
    const auto d = surel::syom::decode_entry(e.data());
    EXPECT_EQ(d.index, 4);
    EXPECT_EQ(d.type_code, 55);
    EXPECT_EQ(d.first_value, 0x030201u);
    EXPECT_EQ(d.device_number, 123456u);
    EXPECT_DOUBLE_EQ(d.time_of_day, (13 * 60 + 30) / 1440.0);
    EXPECT_EQ(d.day, 25);
    EXPECT_EQ(d.month, 11);

    Entry broken = e;
    // Changes the device number without renewing the check byte.
    broken[9] ^= 2;
    EXPECT_FALSE(surel::syom::entry_ok(broken.data(), 4));
}

TEST(SyomEntry, OutOfRangeTimeStillDecodesTheDate) {
    // Minute 0x61 is BCD 61, so the time becomes -1. The temporary entry lives until the end of
    // this statement, long enough to be decoded.
    const auto d = surel::syom::decode_entry(entry(0, 71, 0x61, 0x10, 0x07, 0x03).data());
    EXPECT_EQ(d.time_of_day, -1.0);
    EXPECT_EQ(d.day, 7);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(surel::syom::decode_entry(entry(0, 71, 0x00, 0x24, 1, 1).data()).time_of_day, -1.0);
    // 23:59 is minute 1439 of 1440.
    EXPECT_NEAR(surel::meter_time_of_day(0x59, 0x23), 0.9993055, 1e-7);
}

TEST(SyomEntry, TypeNames) {
    EXPECT_EQ(surel::syom::type_message_code(24), 117);
    EXPECT_EQ(surel::syom::type_message_code(55), 118);
    EXPECT_EQ(surel::syom::type_message_code(71), 120);
    EXPECT_EQ(surel::syom::type_message_code(72), 119);
}

} // namespace
