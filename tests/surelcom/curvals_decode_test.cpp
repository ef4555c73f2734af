// Decoding of current-values messages.
#include "curvals_decode.h"
#include "sum255.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Buffer = std::array<uint8_t, surel::curvals::kBufferSize>;

// A message as the meter sends it, in the slot's 100-byte buffer.
Buffer message(uint8_t length, uint32_t serial = 0) {
    Buffer b{};
    b.fill(0xA7); // the slot's bytes beyond the message carry no meaning
    b[0] = length;
    b[1] = 35;
    // Three little-endian counters start at bytes 2, 6 and 10, the scale is at 14, and 0x3039 =
    // 12345 at 15 decodes to 1234.5. Status 0x42 and medium 2 sit at 19 and 20.
    const uint8_t body[] = {0x78, 0x56, 0x34, 0x12, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0x39, 0x30, 9, 9, 0x42, 2};
    std::copy(std::begin(body), std::end(body), b.begin() + 2);
    b[21] = surel::sum255_check_byte(b.data(), 21);
    // The long form appends the serial, low byte first, with a check byte of its own: 123456 is
    // 0x01E240, stored as 40 E2 01.
    if (length == 26) {
        b[22] = serial & 0xFF;
        b[23] = serial >> 8 & 0xFF;
        b[24] = serial >> 16 & 0xFF;
        b[25] = surel::sum255_check_byte(b.data() + 22, 3);
    }
    return b;
}

TEST(CurvalsDecode, DecodesEveryField) {
    const Buffer b = message(22);
    current_values v{};
    ASSERT_EQ(surel::curvals::decode(b.data(), b.size(), v), surel::curvals::Decoded::Valid);
    EXPECT_EQ(v.status, 0x42);
    EXPECT_EQ(+v.counter1, 0x12345678u);
    EXPECT_EQ(+v.counter2, 1u);
    EXPECT_EQ(+v.counter3, 0xFFFFFFFFu);
    EXPECT_EQ(v.scale, 3);
    EXPECT_FLOAT_EQ(+v.tenths, 1234.5f);
    EXPECT_EQ(v.medium, 2);
}

TEST(CurvalsDecode, ForeignDamagedAndOutOfRangeMedium) {
    current_values v{};
    v.status = 0xEE;
    Buffer b = message(22);
    // The check byte is not renewed, so Foreign rather than Damaged shows that the marker is
    // judged first.
    b[1] = 36;
    EXPECT_EQ(surel::curvals::decode(b.data(), b.size(), v), surel::curvals::Decoded::Foreign);
    b = message(22);
    b[5] ^= 1;
    EXPECT_EQ(surel::curvals::decode(b.data(), b.size(), v), surel::curvals::Decoded::Damaged);
    EXPECT_EQ(v.status, 0xEE) << "a damaged message must leave the record alone";

    b = message(22);
    // A medium of 5 is decoded as 0 without making the message invalid. Renewing the check byte
    // keeps this from counting as damage.
    b[20] = 5;
    b[21] = surel::sum255_check_byte(b.data(), 21);
    ASSERT_EQ(surel::curvals::decode(b.data(), b.size(), v), surel::curvals::Decoded::Valid);
    EXPECT_EQ(v.medium, 0);
}

TEST(CurvalsDecode, SerialNumberOnlyInTheLongMessage) {
    struct Case {
        const char* name;
        Buffer b;
        int32_t serial;
        bool valid;
    };
    Buffer bad_serial = message(26, 123456);
    bad_serial[23] ^= 4;
    Buffer damaged_head = message(26, 123456);
    damaged_head[3] ^= 4;
    Buffer foreign = message(26, 77);
    foreign[1] = 0;
    // A message without a serial group gives -1 but is valid; a failed check or a foreign marker
    // gives -1 and invalid. A damaged head spoils the serial even though its own group is intact.
    const Case cases[] = {
        {"22 bytes", message(22), -1, true},
        {"26 bytes", message(26, 123456), 123456, true},
        {"largest 24-bit", message(26, 0xFFFFFF), 0xFFFFFF, true},
        {"damaged serial group", bad_serial, -1, false},
        {"damaged head", damaged_head, -1, false},
        {"foreign", foreign, -1, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value proves that serial() sets the flag in each case.
        bool valid = !c.valid;
        EXPECT_EQ(surel::curvals::serial(c.b.data(), c.b.size(), valid), c.serial) << c.name;
        EXPECT_EQ(valid, c.valid) << c.name;
    }
}

} // namespace
