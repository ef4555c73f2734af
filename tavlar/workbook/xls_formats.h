// Cell formats and fonts of the workbook writer: the objects a report builder
// sets up before it writes a workbook.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavlar {

// A small set over an enumeration with at most 16 members (the Pascal-style
// option sets of the writer).
template <typename E> class TSet {
  public:
    TSet() = default;
    TSet(std::initializer_list<E> members) {
        for (E e : members)
            Include(e);
    }
    // True when e is a member.
    bool Has(E e) const { return (bits_ & bit(e)) != 0; }
    // Adds e.
    void Include(E e) { bits_ |= bit(e); }
    // Removes e.
    void Exclude(E e) { bits_ &= static_cast<uint16_t>(~bit(e)); }
    // True when no member is present.
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TSet&) const = default;

  private:
    static uint16_t bit(E e) { return static_cast<uint16_t>(1u << static_cast<unsigned>(e)); }
    uint16_t bits_ = 0;
};

// The 65 colours of the writer; xcNoColor means "no fill".
enum class TExcelColor : uint8_t {
    xcBlack = 0,
    xcWhite = 39,
    xcNoColor = 64,
};

// A colour by its ordinal 0..64 (xc1 .. xc63 have no names of their own).
constexpr TExcelColor excel_color(unsigned ordinal) {
    return static_cast<TExcelColor>(ordinal);
}

enum class TFontStyle : uint8_t { xfsBold, xfsItalic, xfsStrikeOut };
enum class TSubSuperScript : uint8_t { xssNone, xssSuperscript, xssSubscript };
enum class TUnderline : uint8_t {
    xulNone,
    xulSingle,
    xulDouble,
    xulSingleAccount,
    xulDoubleAccount
};

// Character set of a font whose texts are Windows-1251. Readers take the code
// page of a cell's text from its font, so the writer's fonts carry this one.
inline constexpr uint8_t xls_charset_cyrillic = 204;

// A font of a cell format or the workbook's default font.
struct TExcelFont {
    std::string Name = "Arial"; // UTF-8; written as Windows-1251
    int Size = 10;              // points
    uint8_t Charset = xls_charset_cyrillic;
    TExcelColor Color = TExcelColor::xcBlack;
    TSet<TFontStyle> Style;
    TSubSuperScript SubSuperScript = TSubSuperScript::xssNone;
    TUnderline Underline = TUnderline::xulNone;

    // Fonts are the same when every attribute is equal (names case-sensitively).
    bool operator==(const TExcelFont&) const = default;
};

enum class TTextFormat : uint8_t {
    tfGeneral,
    tf2Dec,
    tf0Dec1000,
    tf2Dec1000,
    tfPercent,
    tfCurrency0Dec,
    tfCurrency2Dec,
    tfDate,
    tfTime,
    tfText,
    tfUser,
};
enum class TCellProtection : uint8_t { cpLocked, cpHidden };
enum class THorizAlignment : uint8_t {
    chaGeneral,
    chaLeft,
    chaCenter,
    chaRight,
    chaFill,
    chaJustify,
    chaCenterAcross,
};
enum class TVertAlignment : uint8_t { cvaTop, cvaCenter, cvaBottom, cvaJustify };
enum class TCellBorder : uint8_t { cbLeft, cbTop, cbRight, cbBottom, cbDiag };

// One cell format; format k of a writer is referred to by its position k.
struct TCellFormat {
    std::string Name;
    TExcelFont Font;
    TTextFormat TextFormat = TTextFormat::tfGeneral;
    std::string TextFormatUser; // number format text used with tfUser
    bool WrapText = false;
    TExcelColor CellColor = TExcelColor::xcNoColor;
    TSet<TCellProtection> Protection;
    THorizAlignment HorizAlignment = THorizAlignment::chaGeneral;
    TVertAlignment VertAlignment = TVertAlignment::cvaTop;
    TSet<TCellBorder> Border;
};

// The writer's cell formats in order; references to items stay valid as
// formats are added.
class TCellFormats {
  public:
    // Appends a format with the defaults, named "Format <position>", and returns it.
    TCellFormat& Add();
    // Number of formats.
    int Count() const { return static_cast<int>(items_.size()); }
    // Format at position k (0 <= k < Count()).
    TCellFormat& operator[](int k) { return items_.at(static_cast<size_t>(k)); }
    const TCellFormat& operator[](int k) const { return items_.at(static_cast<size_t>(k)); }

  private:
    std::deque<TCellFormat> items_;
};

// The distinct fonts used by cell formats, in order of first use; position p is
// font index 7 + p in a workbook. Grows across files.
class TFontList {
  public:
    // Position of font, appending it when it is new.
    int Find(const TExcelFont& font);
    // Number of fonts.
    int Count() const { return static_cast<int>(fonts_.size()); }
    // Font at position p; fails with "Font index out of range" outside the list.
    const TExcelFont& Items(int p) const;

  private:
    std::vector<TExcelFont> fonts_;
};

} // namespace tavlar
