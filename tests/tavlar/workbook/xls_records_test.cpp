// Record bodies byte for byte, the colour map, the number formats and the
// Windows-1251 conversion.
#include "xls_cp1251.h"
#include "xls_records.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <iconv.h>
#include <string>
#include <vector>

namespace tavlar {
namespace {

using encoder = std::function<void(xls_body&)>;

// Joins the bytes as two upper-case digits each with one space between, so n bytes give 3n - 1
// characters and no bytes give an empty string. Expected texts in the tables must keep exactly
// this form.
std::string hex(std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        // Room for exactly a space, two digits and the terminating zero.
        char h[4];
        std::snprintf(h, sizeof h, "%s%02X", out.empty() ? "" : " ", b);
        out += h;
    }
    return out;
}

// Runs one record writer over a zeroed local buffer and dumps what the body reports as its data,
// not all 2080 bytes. The text is made before return, while the buffer still exists.
std::string encode(const encoder& fill) {
    std::array<uint8_t, 2080> buf{};
    xls_body b(buf);
    fill(b);
    return hex(b.data());
}

// In the expected XF bytes the last three words are 8040, 8049 and 2040 hex: 8049 holds line style
// 1 for top (01), left (08) and right (40), and the bottom's style is the 40 in 8040. The
// remaining bits are colour 64 for each side.
TCellFormat four_borders() {
    TCellFormat f;
    f.Border = {TCellBorder::cbLeft, TCellBorder::cbTop, TCellBorder::cbRight,
                TCellBorder::cbBottom};
    return f;
}

// Gives the alignment byte 1A in the expected XF: 02 for horizontal centre, 08 for wrapping and 10
// for vertical centre. The hidden flag turns the protection word from the default's 01 into 03.
TCellFormat everything_but_borders() {
    TCellFormat f;
    f.TextFormat = TTextFormat::tfUser;
    f.CellColor = TExcelColor::xcWhite;
    f.HorizAlignment = THorizAlignment::chaCenter;
    f.VertAlignment = TVertAlignment::cvaCenter;
    f.WrapText = true;
    f.Protection = {TCellProtection::cpHidden};
    return f;
}

// The diagonal leaves no line style in the expected bytes: only the top's 01 is set. Colour 64 is
// still written for all four sides, as it is when all four have lines.
TCellFormat top_and_diagonal() {
    TCellFormat f;
    f.Border = {TCellBorder::cbTop, TCellBorder::cbDiag};
    return f;
}

// Expected to select number format 32 hex, which is 50, the index whose text is "0.00" in the
// FORMAT case.
TCellFormat two_decimals() {
    TCellFormat f;
    f.TextFormat = TTextFormat::tf2Dec;
    return f;
}

// Size 12 is stored as 240 (F0 00), twentieths of a point. Italic (02) and strikeout (08) share
// the flag word 0A, while bold shows up as weight 700 (BC 02) instead of 400 (90 01).
TExcelFont decorated_font() {
    TExcelFont f;
    f.Name = "Arial Cyr";
    f.Size = 12;
    f.Charset = 0;
    f.Color = TExcelColor::xcWhite;
    f.Style = {TFontStyle::xfsBold, TFontStyle::xfsItalic, TFontStyle::xfsStrikeOut};
    f.Underline = TUnderline::xulDouble;
    return f;
}

// The bytes must be spelled the way hex() prints them, because the comparison is between texts.
struct record_case {
    const char* name;
    encoder fill;
    const char* bytes;
};

TEST(XlsRecords, BodiesAreByteExact) {
    // Numbers are stored low byte first: the COLINFO width 3000 is 0BB8 hex and appears as B8 0B.
    // Its format number 1 becomes XF 17, the 11 00 that follows. In the three XF cases built from
    // a cell format, the first word is 7 plus the last argument.
    const record_case cases[] = {
        {"EXTERNSHEET of Sheet1", [](xls_body& b) { xls_externsheet_own(b, "Sheet1"); },
         "06 03 53 68 65 65 74 31"},
        {"LABEL abc", [](xls_body& b) { xls_label(b, 2, 1, xls_xf_index(0), "abc"); },
         "02 00 01 00 10 00 03 00 61 62 63 00"},
        {"BLANK default format", [](xls_body& b) { xls_blank(b, 5, 3, xls_xf_index(-1)); },
         "05 00 03 00 0F 00"},
        {"COLINFO", [](xls_body& b) { xls_colinfo(b, 1, 3, 3000, xls_xf_index(1)); },
         "01 00 03 00 B8 0B 11 00 00 00 00"},
        {"BOUNDSHEET", [](xls_body& b) { xls_boundsheet(b, 0x1234, "Sheet1"); },
         "34 12 00 00 00 00 06 53 68 65 65 74 31"},
        {"BOF globals", [](xls_body& b) { xls_bof(b, xls_bof_globals); },
         "00 05 05 00 BB 0D CE 07"},
        {"BOF worksheet", [](xls_body& b) { xls_bof(b, xls_bof_worksheet); },
         "00 05 10 00 BB 0D CE 07"},
        {"WRITEACCESS", xls_write_access,
         "00 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 "
         "20 "
         "20 00"},
        {"WINDOW1", xls_window1, "78 00 78 00 0C 5D 68 3D 38 00 00 00 00 00 01 00 58 02"},
        {"FORMAT 50", [](xls_body& b) { xls_format(b, 50, "0.00"); }, "32 00 04 30 2E 30 30"},
        {"DELTA", xls_delta, "FC A9 F1 D2 4D 62 50 3F"},
        {"DEFAULTROWHEIGHT", xls_default_row_height, "00 00 FF 00"},
        {"SETUP", xls_setup,
         "00 00 2E 00 01 00 01 00 01 00 04 00 52 CA 12 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00"},
        {"EXTERNSHEET self", xls_externsheet_self, "01 02"},
        {"WINDOW2 first sheet",
         [](xls_body& b) { xls_window2(b, xls_window2_options(true, true, true)); },
         "B6 06 00 00 00 00 00 00 00 00"},
        {"SELECTION", xls_selection, "03 00 00 00 00 00 00 01 00 00 00 00 00 00 00"},
        {"STYLE Comma", [](xls_body& b) { xls_style(b, 0); }, "10 80 03 FF"},
        {"STYLE Normal", [](xls_body& b) { xls_style(b, 4); }, "00 80 00 FF"},
        {"XF 0", [](xls_body& b) { xls_builtin_xf(b, 0); },
         "00 00 00 00 F5 FF 20 00 C0 20 00 00 00 00 00 00"},
        {"XF 2", [](xls_body& b) { xls_builtin_xf(b, 2); },
         "01 00 00 00 F5 FF 20 F4 C0 20 00 00 00 00 00 00"},
        {"XF 3", [](xls_body& b) { xls_builtin_xf(b, 3); },
         "02 00 00 00 F5 FF 20 F4 C0 20 00 00 00 00 00 00"},
        {"XF 14", [](xls_body& b) { xls_builtin_xf(b, 14); },
         "00 00 00 00 F5 FF 20 F4 C0 20 00 00 00 00 00 00"},
        {"XF 15", [](xls_body& b) { xls_builtin_xf(b, 15); },
         "00 00 00 00 01 00 20 00 C0 20 00 00 00 00 00 00"},
        {"XF of a default format", [](xls_body& b) { xls_cell_xf(b, TCellFormat{}, 0, 0); },
         "07 00 00 00 01 00 00 00 C0 20 00 00 00 00 00 00"},
        {"XF with four borders", [](xls_body& b) { xls_cell_xf(b, four_borders(), 0, 0); },
         "07 00 00 00 01 00 00 20 C0 20 40 80 49 80 40 20"},
        {"XF with top and diagonal", [](xls_body& b) { xls_cell_xf(b, top_and_diagonal(), 0, 0); },
         "07 00 00 00 01 00 00 20 C0 20 00 80 01 80 40 20"},
        {"XF of format 3 with all but borders",
         [](xls_body& b) { xls_cell_xf(b, everything_but_borders(), 3, 1); },
         "08 00 3E 00 03 00 1A 90 09 20 01 00 00 00 00 00"},
        {"XF with two decimals", [](xls_body& b) { xls_cell_xf(b, two_decimals(), 0, 2); },
         "09 00 32 00 01 00 00 00 C0 20 00 00 00 00 00 00"},
        {"FONT default", [](xls_body& b) { xls_font(b, TExcelFont{}, "Arial"); },
         "C8 00 00 00 08 00 90 01 00 00 00 00 CC 00 05 41 72 69 61 6C"},
        {"FONT with every attribute",
         [](xls_body& b) { xls_font(b, decorated_font(), "Arial Cyr"); },
         "F0 00 0A 00 09 00 BC 02 00 00 02 00 00 00 09 41 72 69 61 6C 20 43 79 72"},
    };
    for (const record_case& c : cases)
        EXPECT_EQ(encode(c.fill), c.bytes) << c.name;
}

// The body is a two-byte count, 38 hex or 56, and 56 colours of four bytes: 2 + 56 * 4 = 226
// bytes. Ten bytes print as 29 characters, hence the count, black and white at the front; the last
// colour takes 11.
TEST(XlsRecords, PaletteHoldsTheCustomColours) {
    const std::string p = encode(xls_palette);
    EXPECT_EQ(p.size(), 226u * 3 - 1);
    EXPECT_EQ(p.substr(0, 29), "38 00 00 00 00 00 FF FF FF 00");
    EXPECT_EQ(p.substr(p.size() - 11), "33 33 33 00");
}

// Each argument switches one bit: the first 0200, the second 0002, the third 0004. Turning off the
// first two takes 06B6 to 04B4.
TEST(XlsRecords, WindowOptionsFollowFirstSheetAndSheetOptions) {
    EXPECT_EQ(xls_window2_options(true, true, true), 0x06B6);
    EXPECT_EQ(xls_window2_options(false, true, true), 0x04B6);
    EXPECT_EQ(xls_window2_options(false, false, true), 0x04B4);
    EXPECT_EQ(xls_window2_options(true, true, false), 0x06B2);
}

// The two ordinals outside the map do not share a result: 56 gives 0 and 57 gives 65.
TEST(XlsRecords, ColourPaletteIndexIsFirstPositionOfTheOrdinal) {
    const std::pair<unsigned, int> cases[] = {
        {0, 8},             // black
        {39, 9},            // white
        {64, 64},           // no colour
        {63, 1},            // listed twice: the first position wins
        {56, 0},  {57, 65}, // not in the map
    };
    for (auto [ordinal, index] : cases)
        EXPECT_EQ(xls_palette_index(excel_color(ordinal)), index) << "ordinal " << ordinal;
}

// Any negative number tested falls back to XF 15, the last of the built-in ones; number n from
// zero up maps to 16 + n.
TEST(XlsRecords, XfIndexOfFormatNumbers) {
    EXPECT_EQ(xls_xf_index(-1), 15);
    EXPECT_EQ(xls_xf_index(-7), 15);
    EXPECT_EQ(xls_xf_index(0), 16);
    EXPECT_EQ(xls_xf_index(7), 23);
}

// The first number places the symbol: 0 and 2 before the amount, 1 and 3 after it, with 2 and 3
// adding one more space. The second number picks the negative form after the semicolon, so 15
// gives brackets around amount and symbol. "$" stays bare, the other symbols are quoted.
TEST(XlsRecords, CurrencyFormatsFollowTheRegionalSettings) {
    struct currency_case {
        TXLSLocale locale;
        bool two_decimals;
        const char* text;
    };
    const currency_case cases[] = {
        {{"$", 0, 0, "", ""}, false, "$ #,##0;($#,##0)"},
        {{"$", 2, 12, "", ""}, false, "$  #,##0;$ -#,##0"},
        {{"р.", 1, 8, "", ""}, true, "#,##0.00 \"р.\";-#,##0.00 \"р.\""},
        {{"€", 3, 15, "", ""}, false, "#,##0  \"€\";(#,##0 \"€\")"},
        {{"$", 0, 13, "", ""}, true, "$ #,##0.00;#,##0.00- $"},
    };
    for (const currency_case& c : cases)
        EXPECT_EQ(xls_currency_format(c.locale, c.two_decimals), c.text) << c.text;
}

// Index 55 must agree with the two-decimal currency text for choices 0 and 0, and 56 passes the
// date pattern through unchanged.
TEST(XlsRecords, BuiltinFormatTextsUseTheLocale) {
    const TXLSLocale ru{"$", 0, 0, "dd.mm.yyyy", "hh:mm:ss"};
    EXPECT_EQ(xls_builtin_format_text(50, ru), "0.00");
    EXPECT_EQ(xls_builtin_format_text(53, ru), "0.00%");
    EXPECT_EQ(xls_builtin_format_text(55, ru), "$ #,##0.00;($#,##0.00)");
    EXPECT_EQ(xls_builtin_format_text(56, ru), "dd.mm.yyyy");
    EXPECT_EQ(xls_builtin_format_text(58, ru), "@");
}

TEST(XlsRecords, DateAndTimePatternsBecomeNumberFormats) {
    const std::pair<const char*, const char*> cases[] = {
        {"%d.%m.%Y", "dd.mm.yyyy"}, {"%m/%d/%y", "mm/dd/yy"},
        {"%H:%M:%S", "hh:mm:ss"},   {"%I:%M:%S %p", "hh:mm:ss AM/PM"},
        {"%T", "hh:mm:ss"},         {"%Y年%m月%d日", "yyyy\"年\"mm\"月\"dd\"日\""},
    };
    for (auto [pattern, format] : cases)
        EXPECT_EQ(xls_format_from_strftime(pattern), format) << pattern;
}

// Every byte of the code page goes to UTF-8 (by the C library) and back unchanged.
TEST(XlsCp1251, EveryByteRoundTripsThroughUtf8) {
    // The target encoding comes first, the source second.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x98)
            continue; // undefined in the code page
        char in = static_cast<char>(byte);
        char out[8] = {};
        // iconv moves both pointers and lowers both counts, so they are set afresh for every byte.
        // Afterwards outp marks the end of the output: B9 (№) yields three bytes, leaving outp at
        // out + 3.
        char* inp = &in;
        char* outp = out;
        size_t in_left = 1, out_left = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &in_left, &outp, &out_left), static_cast<size_t>(-1)) << byte;
        EXPECT_EQ(utf8_to_cp1251(std::string(out, outp)), std::string(1, in)) << "byte " << byte;
    }
    iconv_close(cd);
}

// A broken sequence must not swallow the valid character after it: C3 followed by "(" keeps the
// bracket. C0 AF gives two marks because neither byte can start or continue a valid character
// there.
TEST(XlsCp1251, UnrepresentableAndMalformedTextBecomesOneReplacementEach) {
    // A hex escape in a literal runs on through every following hex digit, so a new case needs a
    // character such as "z" or "(" after it, or a split literal.
    const std::pair<std::string, std::string> cases[] = {
        {"Отчет № 5", "\xCE\xF2\xF7\xE5\xF2 \xB9 5"},
        {"a漢b", "a?b"},     // three bytes, one character
        {"x😀y", "x?y"},      // four bytes, one character
        {"end\xD0", "end?"}, // cut in the middle of a character
        {"\xC3(", "?("},     // lead byte without continuation
        {"\xC0\xAF", "??"},  // overlong form
        {"\x80z", "?z"},     // stray continuation byte
    };
    for (const auto& [utf8, cp1251] : cases)
        EXPECT_EQ(utf8_to_cp1251(utf8), cp1251) << utf8;
}

} // namespace
} // namespace tavlar
