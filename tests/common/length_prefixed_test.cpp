// Length-prefixed strings: what goes in comes back, and a cut never splits
// a character or runs past the stated room.
#include "surel_text/length_prefixed.h"

#include <gtest/gtest.h>

#include <array>

using namespace surel::text;

TEST(LengthPrefixed, WritesAndReadsBack) {
    const std::string cyrillic = "\xD0\xB6"; // one two-byte character
    const struct {
        std::string text;
        std::size_t max_len;
        std::string stored;
    } cases[] = {
        {"", 255, ""},
        {"/dev/ttyUSB0", 255, "/dev/ttyUSB0"},
        {std::string(255, 'a'), 255, std::string(255, 'a')},
        {std::string(300, 'a'), 255, std::string(255, 'a')},        // never more than 255
        {std::string(300, 'a'), 1000, std::string(255, 'a')},       // whatever the caller states
        {"abcdef", 3, "abc"},                                       // the caller's smaller room
        {"a" + cyrillic, 2, "a"},                                   // a character is kept whole or left out
        {std::string(254, 'a') + cyrillic, 255, std::string(254, 'a')},
        {std::string(2, 'a') + std::string("\0b", 2), 255, std::string("aa\0b", 4)}, // bytes, not C text
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 256> buffer;
        buffer.fill(0xEE);
        const std::size_t kept = put_length_prefixed(buffer.data(), c.text, c.max_len);
        EXPECT_EQ(kept, c.stored.size()) << c.text.size();
        EXPECT_EQ(get_length_prefixed(buffer.data()), c.stored) << c.text.size();
        if (c.stored.size() < 255) {
            EXPECT_EQ(buffer[c.stored.size() + 1], 0xEE) << "nothing written past the text";
        }
    }
}

TEST(LengthPrefixed, FitsOnlyUpTo255Bytes) {
    EXPECT_TRUE(fits_length_prefixed(""));
    EXPECT_TRUE(fits_length_prefixed(std::string(255, 'x')));
    EXPECT_FALSE(fits_length_prefixed(std::string(256, 'x')));
}
