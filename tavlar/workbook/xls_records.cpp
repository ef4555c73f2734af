/*
 * Encodes workbook record bodies as little-endian bytes into a buffer owned by the caller. Each
 * encoder appends its fields through chained xls_body calls, so the order of the calls is the byte
 * layout; space is claimed from one bounds-checked cursor. An encoder writes the body alone,
 * without record number or length. Fixed contents come from the tables at the top, while fonts and
 * cell formats share one palette search for their colours.
 */
#include "xls_records.h"

#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace tavlar {
namespace {

// For each palette index 0..64, the colour ordinal stored there.
constexpr std::array<uint8_t, 65> palette_map = {
    56, 63, 58, 59, 60, 61, 62, 63, 0,  39, 16, 27, 13, 26, 24, 28, 8,  11, 5,  10, 22, 12,
    31, 15, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 29, 36, 35, 34,
    37, 32, 38, 33, 21, 20, 18, 25, 17, 9,  14, 23, 4,  19, 3,  2,  1,  30, 6,  7,  64};

// Red, green, blue of palette indexes 8..63.
constexpr std::array<uint32_t, 56> palette_rgb = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xE3E3E3,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// The words of the built-in XF records 0..15 that differ (the other words are
// F5 FF 20 xx C0 20 00 ...): font index and the alignment word.
struct builtin_xf {
    // These become words 0, 2 and 3 of the body; xls_builtin_xf supplies the words between and
    // after them.
    uint16_t font, type, align;
};
// The position in the table is the XF index. The last entry, 15, is xls_default_xf, which cells
// without a format of their own refer to; it alone has the type word 0x0001.
constexpr std::array<builtin_xf, 16> builtin_xfs = {{{0, 0xFFF5, 0x0020},
                                                     {1, 0xFFF5, 0xF420},
                                                     {1, 0xFFF5, 0xF420},
                                                     {2, 0xFFF5, 0xF420},
                                                     {2, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0xFFF5, 0xF420},
                                                     {0, 0x0001, 0x0020}}};

// Built-in styles: XF index with the style flag, built-in style id, level.
constexpr std::array<std::array<uint8_t, 4>, xls_style_count> styles = {{{0x10, 0x80, 0x03, 0xFF},
                                                                         {0x11, 0x80, 0x06, 0xFF},
                                                                         {0x12, 0x80, 0x04, 0xFF},
                                                                         {0x13, 0x80, 0x07, 0xFF},
                                                                         {0x00, 0x80, 0x00, 0xFF},
                                                                         {0x14, 0x80, 0x05, 0xFF}}};

// The words of WINDOW1, shared by the globals and every sheet trailer.
constexpr std::array<uint16_t, 9> window1_words = {120, 120, 23820, 15720, 0x0038, 0, 0, 1, 600};

template <typename E> unsigned ord(E e) {
    return static_cast<unsigned>(e);
}

} // namespace

// All appends go through here. Comparing n with the space left, instead of adding it to size_,
// cannot wrap around for a huge n. The throw comes before the cursor moves, so a failed append
// adds nothing, though earlier fields of the same chain stay.
uint8_t* xls_body::reserve(size_t n) {
    if (n > buf_.size() - size_)
        throw std::length_error("record body exceeds its buffer");
    uint8_t* p = buf_.data() + size_;
    size_ += n;
    return p;
}

xls_body& xls_body::u8(uint8_t v) {
    *reserve(1) = v;
    return *this;
}

xls_body& xls_body::u16(uint16_t v) {
    // Both bytes are claimed at once, so a word that does not fit is never half written.
    uint8_t* p = reserve(2);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    return *this;
}

xls_body& xls_body::u32(uint32_t v) {
    uint8_t* p = reserve(4);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
}

xls_body& xls_body::f64(double v) {
    // The shifts work on the bit pattern, so the result does not depend on the host's byte order:
    // 1.0 gives six zero bytes, then F0 3F.
    const auto bits = std::bit_cast<uint64_t>(v);
    uint8_t* p = reserve(8);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
    return *this;
}

xls_body& xls_body::bytes(std::string_view b) {
    // An empty view may hold a null pointer, which memcpy must not get even for a length of zero.
    if (!b.empty())
        std::memcpy(reserve(b.size()), b.data(), b.size());
    return *this;
}

xls_body& xls_body::zeros(size_t n) {
    if (n != 0)
        std::memset(reserve(n), 0, n);
    return *this;
}

// Searches for the ordinal and returns its position: ordinal 0 is stored at index 8, so the result
// is 8. Ordinal 63 is stored at 1 and 7, and the lower index wins. Ordinal 57 is not stored and
// gives 65, the size of the table.
int xls_palette_index(TExcelColor c) {
    for (size_t i = 0; i < palette_map.size(); ++i)
        if (palette_map[i] == ord(c))
            return static_cast<int>(i);
    return static_cast<int>(palette_map.size());
}

// Format 0 gives 16 and format 3 gives 19; -1 gives 15.
uint16_t xls_xf_index(int format) {
    return format < 0 ? xls_default_xf : static_cast<uint16_t>(xls_first_cell_xf + format);
}

void xls_bof(xls_body& b, uint16_t type) {
    b.u16(0x0500).u16(type).u16(3515).u16(1998);
}

// The body is 32 bytes long whatever the user: a zero length byte, 30 spaces and a closing zero.
void xls_write_access(xls_body& b) {
    b.u8(0).bytes(std::string(30, ' ')).u8(0);
}

// The length is stored in one byte, so the name must not exceed xls_max_short_text bytes. The same
// holds for the texts of FORMAT, FONT and BOUNDSHEET.
void xls_externsheet_own(xls_body& b, std::string_view name) {
    b.u8(static_cast<uint8_t>(name.size())).u8(0x03).bytes(name);
}

void xls_externsheet_self(xls_body& b) {
    b.u8(0x01).u8(0x02);
}

void xls_window1(xls_body& b) {
    for (uint16_t w : window1_words)
        b.u16(w);
}

void xls_format(xls_body& b, uint16_t index, std::string_view text) {
    b.u16(index).u8(static_cast<uint8_t>(text.size())).bytes(text);
}

// Indexes 54 to 57 depend on the locale, the others are fixed. The indexes are those that
// xls_cell_xf computes for formats other than general and user ones, so both must change together.
std::string xls_builtin_format_text(int index, const TXLSLocale& locale) {
    switch (index) {
    case 50:
        return "0.00";
    case 51:
        return "#,##0";
    case 52:
        return "#,##0.00";
    case 53:
        return "0.00%";
    case 54:
        return xls_currency_format(locale, false);
    case 55:
        return xls_currency_format(locale, true);
    case 56:
        return locale.ShortDateFormat;
    case 57:
        return locale.ShortTimeFormat;
    case 58:
        return "@";
    default:
        throw std::out_of_range("no built-in number format " + std::to_string(index));
    }
}

void xls_builtin_xf(xls_body& b, int xf) {
    // The checked access also rejects a negative xf, which turns into a huge index.
    const builtin_xf& x = builtin_xfs.at(static_cast<size_t>(xf));
    b.u16(x.font).u16(0).u16(x.type).u16(x.align).u16(0x20C0).zeros(6);
}

// Builds the eight words in an array first, because fill, borders and alignment share words and
// are merged by masks. Word 0 is the font, 1 the number format, 2 the protection, 3 the alignment
// and flags, 4 and 5 the fill, and 5 to 7 the borders.
void xls_cell_xf(xls_body& b, const TCellFormat& f, int k, int font_pos) {
    uint16_t w[8] = {0x0000, 0x0000, 0x0001, 0x0020, 0x20C0, 0x0000, 0x0000, 0x0000};
    if (f.TextFormat != TTextFormat::tfGeneral) {
        w[3] |= 0x0400;
        // A user format takes its index from the cell format's number, so k = 3 gives 62. Other
        // formats follow their ordinal: 1 gives 50, the first built-in text.
        w[1] = static_cast<uint16_t>(f.TextFormat == TTextFormat::tfUser
                                         ? xls_first_user_format + k
                                         : 49 + static_cast<int>(ord(f.TextFormat)));
    }
    w[0] = static_cast<uint16_t>(xls_first_list_font + font_pos);
    // Index 64 leaves the starting words alone, so the cell gets no fill pattern.
    const int j = xls_palette_index(f.CellColor);
    if (j != 64) {
        w[3] |= 0x8000;
        // The upper three bits of 0x20C0 are kept, so palette index 8 gives 0x2008.
        w[4] = static_cast<uint16_t>(j | (w[4] & 0xE000));
        w[5] = static_cast<uint16_t>((w[5] & 0xFFC0) | 1); // solid fill
    }
    // The flags above do not survive: the format keeps only what follows,
    // which also drops the bottom alignment of the starting words.
    w[3] = 0;
    // Must follow the fill: word 5 holds the fill pattern in its low six bits and the bottom
    // border above them. A solid fill with a bottom border goes from 0x0001 to 0x0041, then to
    // 0x8041 with the line colour.
    if (!f.Border.Empty()) {
        w[3] |= 0x2000;
        w[6] = 0;
        w[7] = 0;
        if (f.Border.Has(TCellBorder::cbBottom))
            w[5] = static_cast<uint16_t>((w[5] & 0x003F) | 0x0040);
        if (f.Border.Has(TCellBorder::cbTop))
            w[6] |= 0x0001;
        if (f.Border.Has(TCellBorder::cbLeft))
            w[6] |= 0x0008;
        if (f.Border.Has(TCellBorder::cbRight))
            w[6] |= 0x0040;
        // Thin lines in the automatic colour.
        w[5] |= 0x8000;
        w[6] |= 0x8000;
        w[7] |= 0x2040;
    }
    if (f.HorizAlignment != THorizAlignment::chaGeneral)
        w[3] |= static_cast<uint16_t>(0x1000 | ord(f.HorizAlignment));
    if (f.VertAlignment != TVertAlignment::cvaTop) {
        w[3] |= 0x1000;
        // Clears only bits 4 to 6, so the horizontal alignment set just before stays in the low
        // bits.
        w[3] = static_cast<uint16_t>((w[3] & 0xFF8F) | (ord(f.VertAlignment) << 4));
    }
    if (f.WrapText)
        w[3] |= 0x1008;
    if (!f.Protection.Empty()) {
        w[3] |= 0x8000;
        if (f.Protection.Has(TCellProtection::cpLocked))
            w[2] |= 1;
        if (f.Protection.Has(TCellProtection::cpHidden))
            w[2] |= 2;
    }
    for (uint16_t v : w)
        b.u16(v);
}

void xls_font(xls_body& b, const TExcelFont& font, std::string_view name) {
    uint16_t options = 0;
    if (font.Style.Has(TFontStyle::xfsItalic))
        options |= 0x0002;
    if (font.Style.Has(TFontStyle::xfsStrikeOut))
        options |= 0x0008;
    // The height is in twentieths of a point, so size 10 is written as 200. Fifteen bytes precede
    // the name.
    b.u16(static_cast<uint16_t>(font.Size * 20))
        .u16(options)
        .u16(static_cast<uint16_t>(xls_palette_index(font.Color)))
        .u16(font.Style.Has(TFontStyle::xfsBold) ? 700 : 400)
        .u16(0) // sub/superscript is not written
        .u8(static_cast<uint8_t>(ord(font.Underline)))
        .u8(0) // family
        .u8(font.Charset)
        .u8(0)
        .u8(static_cast<uint8_t>(name.size()))
        .bytes(name);
}

void xls_style(xls_body& b, int i) {
    for (uint8_t v : styles.at(static_cast<size_t>(i)))
        b.u8(v);
}

void xls_palette(xls_body& b) {
    b.u16(static_cast<uint16_t>(palette_rgb.size()));
    // Written byte by byte because red comes first: 0xFF8080 becomes FF 80 80 00, where u32 would
    // reverse the order.
    for (uint32_t rgb : palette_rgb)
        b.u8(static_cast<uint8_t>(rgb >> 16))
            .u8(static_cast<uint8_t>(rgb >> 8))
            .u8(static_cast<uint8_t>(rgb))
            .u8(0);
}

void xls_boundsheet(xls_body& b, uint32_t offset, std::string_view name) {
    // The offset has to stay the first field: xls_boundsheet_offset_field counts only the four
    // bytes of record number and length before it.
    b.u32(offset).u16(0).u8(static_cast<uint8_t>(name.size())).bytes(name);
}

void xls_delta(xls_body& b) {
    b.f64(0.001);
}

void xls_guts(xls_body& b) {
    b.zeros(8);
}

void xls_default_row_height(xls_body& b) {
    b.u16(0).u16(255);
}

void xls_country(xls_body& b) {
    b.u16(1).u16(1);
}

void xls_setup(xls_body& b) {
    b.u16(0).u16(46).u16(1).u16(1).u16(1).u16(4).u16(0xCA52).u16(18).f64(0).f64(0).u16(0);
}

// The base word has the three optional bits clear, so a false argument really leaves its bit off.
// With all three true the result is 0x06B6.
uint16_t xls_window2_options(bool first_sheet, bool gridlines, bool headings) {
    uint16_t o = 0x04B0;
    if (first_sheet)
        o |= 0x0200;
    if (gridlines)
        o |= 0x0002;
    if (headings)
        o |= 0x0004;
    return o;
}

void xls_window2(xls_body& b, uint16_t options) {
    b.u16(options).u16(0).u16(0).zeros(4);
}

void xls_selection(xls_body& b) {
    // One selected range follows the active cell; its rows are words but its columns single bytes.
    b.u8(3).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u8(0).u8(0);
}

void xls_label(xls_body& b, uint16_t row, uint16_t col, uint16_t xf, std::string_view text) {
    // The closing zero byte is not counted in the stored length: a text of 5 bytes makes a body of
    // 8 + 5 + 1 = 14 bytes.
    b.u16(row).u16(col).u16(xf).u16(static_cast<uint16_t>(text.size())).bytes(text).u8(0);
}

void xls_blank(xls_body& b, uint16_t row, uint16_t col, uint16_t xf) {
    b.u16(row).u16(col).u16(xf);
}

void xls_colinfo(xls_body& b, uint16_t first, uint16_t last, uint16_t width, uint16_t xf) {
    b.u16(first).u16(last).u16(width).u16(xf).u16(0).u8(0);
}

} // namespace tavlar
