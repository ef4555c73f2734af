// The library's message table and length-prefixed strings.
#include "messages.h"
#include "surelcom.h"

#include <gtest/gtest.h>

using namespace surel;

TEST(Messages, LookupFollowsTheLanguage) {
    s5_change_language(0);
    EXPECT_EQ(message_text(108), "Ошибка чтения");
    EXPECT_EQ(message_text(109), "Файл не является\r\nфайлом ");
    s5_change_language(1);
    EXPECT_EQ(message_text(108), "Error of read");
    EXPECT_EQ(message_text(120), "stationary archive V3");
    // Number 119 has a text of its own, "unknown", while numbers without a text give an empty
    // string.
    EXPECT_EQ(message_text(119), "unknown");
    EXPECT_EQ(message_text(121), "");
    EXPECT_EQ(message_text(99), "");
    // The language is shared by the whole library, so it is set back for the tests that follow.
    s5_change_language(0);
}

TEST(Messages, LengthPrefixedStringsNeverSplitACharacter) {
    uint8_t buf[256];
    put_length_prefixed(buf, "Сурел-5");
    EXPECT_EQ(buf[0], 12); // 5 two-byte letters, "-", "5"
    EXPECT_EQ(get_length_prefixed(buf), "Сурел-5");
    // Two letters take 4 bytes, and the fifth byte would hold half of the next one, so only 4 are
    // stored.
    put_length_prefixed(buf, "Сурел", 5); // the third letter would be cut in half
    EXPECT_EQ(get_length_prefixed(buf), "Су");
    put_length_prefixed(buf, std::string(300, 'x'));
    // The length is one byte, so 300 characters are cut to 255, which with the prefix exactly fill
    // buf.
    EXPECT_EQ(buf[0], 255);
}
