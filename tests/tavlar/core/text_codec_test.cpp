/*
 * Compares the Windows-1251 conversion with iconv one byte at a time, and checks the UTF-8 helpers
 * for length, cutting, padding and validity on literal strings.
 */
#include "text_codec.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace tavlar {
namespace {

// The C library's converter, as an independent reference.
std::string iconv_cp1251_to_utf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // One character takes at most four bytes in UTF-8, so the output fits. Afterwards ol holds the
    // unused bytes, and cutting them off leaves the converted text.
    std::string src = in, out(in.size() * 4, '\0');
    char* ip = src.data();
    char* op = out.data();
    std::size_t il = src.size(), ol = out.size();
    const std::size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) return "<error>";
    out.resize(out.size() - ol);
    return out;
}

TEST(TextCodec, Cp1251MatchesTheSystemConverter) {
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x98) continue; // unassigned in the code page
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(cp1251_to_utf8(byte), iconv_cp1251_to_utf8(byte)) << "byte " << b;
    }
    // The unassigned byte becomes U+FFFD, the replacement character, rather than vanishing.
    EXPECT_EQ(cp1251_to_utf8("\x98"), "\xEF\xBF\xBD");
}

TEST(TextCodec, MeasuresAndCutsByCharacters) {
    const std::string ru = "Дата, время";
    // Nine Cyrillic letters of two bytes each plus a comma and a space make 20 bytes but 11
    // characters.
    EXPECT_EQ(utf8_length(ru), 11u);
    EXPECT_EQ(utf8_cut(ru, 4), "Дата");
    EXPECT_EQ(utf8_cut(ru, 40), ru);
    EXPECT_EQ(utf8_pad_right("Дата", 6), "Дата  ");
    EXPECT_EQ(utf8_pad_right("Дата", 2), "Дата");
}

TEST(TextCodec, TellsUtf8FromOlderCodePages) {
    EXPECT_TRUE(is_valid_utf8("Серийный номер"));
    // D1 opens a two-byte sequence, and E5 is not a continuation byte.
    EXPECT_FALSE(is_valid_utf8("\xD1\xE5\xF0")); // "Сер" in Windows-1251
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));     // overlong NUL
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80")); // surrogate
    EXPECT_FALSE(is_valid_utf8("\xD0"));         // cut sequence
}

} // namespace
} // namespace tavlar
