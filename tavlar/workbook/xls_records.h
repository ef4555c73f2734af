// Record bodies of an Excel 5 (BIFF5) workbook stream: pure encoders over a
// caller's buffer, so each record can be checked byte for byte.
#pragma once

#include "xls_formats.h"
#include "xls_locale.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavlar {

// Record numbers.
namespace xls_rec {
inline constexpr uint16_t END_OF_FILE = 0x000A, CALCCOUNT = 0x000C, CALCMODE = 0x000D,
                          PRECISION = 0x000E, REFMODE = 0x000F, DELTA = 0x0010, ITERATION = 0x0011,
                          PROTECT = 0x0012, PASSWORD = 0x0013, HEADER = 0x0014, FOOTER = 0x0015,
                          EXTERNCOUNT = 0x0016, EXTERNSHEET = 0x0017, WINDOWPROTECT = 0x0019,
                          SELECTION = 0x001D, DATEMODE = 0x0022, PRINTHEADERS = 0x002A,
                          PRINTGRIDLINES = 0x002B, FONT = 0x0031, WINDOW1 = 0x003D, BACKUP = 0x0040,
                          CODEPAGE = 0x0042, DEFCOLWIDTH = 0x0055, WRITEACCESS = 0x005C,
                          UNCALCED = 0x005E, SAVERECALC = 0x005F, COLINFO = 0x007D, GUTS = 0x0080,
                          WSBOOL = 0x0081, GRIDSET = 0x0082, HCENTER = 0x0083, VCENTER = 0x0084,
                          BOUNDSHEET = 0x0085, COUNTRY = 0x008C, HIDEOBJ = 0x008D, PALETTE = 0x0092,
                          FNGROUPCOUNT = 0x009C, SETUP = 0x00A1, BOOKBOOL = 0x00DA, XF = 0x00E0,
                          REFRESHALL = 0x01B7, BLANK = 0x0201, LABEL = 0x0204,
                          DEFAULTROWHEIGHT = 0x0225, WINDOW2 = 0x023E, STYLE = 0x0293,
                          FORMAT = 0x041E, BOF = 0x0809;
inline constexpr uint16_t RESERVED = 0x0000; // the reserved area of a sheet
} // namespace xls_rec

// BOF substream types.
inline constexpr uint16_t xls_bof_globals = 0x0005;
inline constexpr uint16_t xls_bof_worksheet = 0x0010;

// XF index of the default cell format; cell format k is xls_first_cell_xf + k.
inline constexpr uint16_t xls_default_xf = 15;
inline constexpr uint16_t xls_first_cell_xf = 16;
// BIFF font index of the first entry of the font list.
inline constexpr int xls_first_list_font = 7;
// Number format index of the first user format (format k gets 59 + k).
inline constexpr int xls_first_user_format = 59;
// Longest text of a length-byte string (cell text, names, format texts).
inline constexpr size_t xls_max_short_text = 255;

// Appends little-endian fields to a record body held in a caller's buffer.
class xls_body {
  public:
    explicit xls_body(std::span<uint8_t> buffer) : buf_(buffer) {}
    // Appends one byte.
    xls_body& u8(uint8_t v);
    // Appends an unsigned 16-bit word.
    xls_body& u16(uint16_t v);
    // Appends an unsigned 32-bit value.
    xls_body& u32(uint32_t v);
    // Appends an IEEE double.
    xls_body& f64(double v);
    // Appends raw bytes.
    xls_body& bytes(std::string_view b);
    // Appends n zero bytes.
    xls_body& zeros(size_t n);
    // Bytes written so far.
    size_t size() const { return size_; }
    // The body written so far.
    std::span<const uint8_t> data() const { return buf_.first(size_); }

  private:
    uint8_t* reserve(size_t n);
    std::span<uint8_t> buf_;
    size_t size_ = 0;
};

// Palette index of a colour (65 for the one ordinal the palette lacks).
int xls_palette_index(TExcelColor c);
// XF index of a cell or column for a caller's format number (negative: default).
uint16_t xls_xf_index(int format);

// BOF of the globals or of a worksheet.
void xls_bof(xls_body& b, uint16_t type);
// WRITEACCESS with an empty user name.
void xls_write_access(xls_body& b);
// EXTERNSHEET naming one of the workbook's own sheets (name in Windows-1251).
void xls_externsheet_own(xls_body& b, std::string_view name);
// EXTERNSHEET of a sheet's reference to itself.
void xls_externsheet_self(xls_body& b);
// WINDOW1: the workbook window.
void xls_window1(xls_body& b);
// FORMAT: number format index and its text (Windows-1251).
void xls_format(xls_body& b, uint16_t index, std::string_view text);
// Text of built-in number format index 50..58 under the given conventions.
std::string xls_builtin_format_text(int index, const TXLSLocale& locale);
// Built-in XF 0..15.
void xls_builtin_xf(xls_body& b, int xf);
// XF of cell format k, whose font sits at position font_pos of the font list.
void xls_cell_xf(xls_body& b, const TCellFormat& f, int k, int font_pos);
// FONT of a font (name in Windows-1251).
void xls_font(xls_body& b, const TExcelFont& font, std::string_view name);
// Number of built-in STYLE records; xls_style writes record i of them.
inline constexpr int xls_style_count = 6;
void xls_style(xls_body& b, int i);
// PALETTE of the 56 custom colours.
void xls_palette(xls_body& b);
// BOUNDSHEET with its stream offset (0 until known) and the sheet name (Windows-1251).
void xls_boundsheet(xls_body& b, uint32_t offset, std::string_view name);
// Stream position of the offset field inside a BOUNDSHEET record.
inline constexpr size_t xls_boundsheet_offset_field = 4;
// DELTA: the iteration limit 0.001.
void xls_delta(xls_body& b);
// GUTS without outline.
void xls_guts(xls_body& b);
// DEFAULTROWHEIGHT.
void xls_default_row_height(xls_body& b);
// COUNTRY.
void xls_country(xls_body& b);
// SETUP: page setup.
void xls_setup(xls_body& b);
// Options word of WINDOW2.
uint16_t xls_window2_options(bool first_sheet, bool gridlines, bool headings);
// WINDOW2: the sheet window.
void xls_window2(xls_body& b, uint16_t options);
// SELECTION of cell A1.
void xls_selection(xls_body& b);
// LABEL: a text cell (text in Windows-1251, at most 255 bytes).
void xls_label(xls_body& b, uint16_t row, uint16_t col, uint16_t xf, std::string_view text);
// BLANK: an empty formatted cell.
void xls_blank(xls_body& b, uint16_t row, uint16_t col, uint16_t xf);
// COLINFO: width of columns first..last in 1/256 of a character.
void xls_colinfo(xls_body& b, uint16_t first, uint16_t last, uint16_t width, uint16_t xf);

} // namespace tavlar
