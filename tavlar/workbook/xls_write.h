// The workbook writer: Excel 5 workbooks (a compound document whose stream
// "Book" holds BIFF5 records) with text cells, formatted blank cells and column
// widths, written sheet by sheet straight to the file.
#pragma once

#include "xls_formats.h"
#include "xls_locale.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlar {

class xls_compound_file;

enum class TXLSVersion : uint8_t { xls40, xls50, xls97 };
enum class TSheetOption : uint8_t { soGridlines, soRowColHeadings, soProtected };

// Header of the record about to be written: record number and body length.
struct TXLSRecordHeader {
    uint16_t RecNo = 0;
    uint16_t RecLen = 0;
};

class TCustomXLSWrite;
// Called for every record just before it is written; may change the header and
// the body (the whole work buffer of MaxBuffsize bytes).
using TWriteDataEvent =
    std::function<void(TCustomXLSWrite& sender, TXLSRecordHeader& header, std::span<uint8_t> body)>;

// Writes one workbook at a time. Texts are UTF-8 and are written as
// Windows-1251 under code page 1251; characters outside it become "?".
// Every failure raises xls_error with a message for the user.
class TCustomXLSWrite {
  public:
    TCustomXLSWrite();
    // Closes an open file first.
    virtual ~TCustomXLSWrite();
    TCustomXLSWrite(const TCustomXLSWrite&) = delete;
    TCustomXLSWrite& operator=(const TCustomXLSWrite&) = delete;

    std::string FileName;                      // file to create (replaced when it exists)
    std::vector<std::string> Sheets{"Sheet1"}; // names of the sheets, all written, in order
    TCellFormats Formats;                      // cell formats; format k is number k
    TExcelFont Font;                           // workbook default font
    TSet<TSheetOption> Options{TSheetOption::soGridlines, TSheetOption::soRowColHeadings};
    bool WriteGlobalData = false; // false: opening also starts the first sheet
    char FuncArgSeparator = ';';  // kept for formula cells, not offered here
    std::string StrTRUE = "TRUE"; // kept for boolean cells, not offered here
    std::string StrFALSE = "FALSE";
    TWriteDataEvent OnWriteData;             // record hook, none by default
    TXLSLocale Locale = xls_system_locale(); // conventions of the built-in number formats

    // Format version; only xls50 is supported.
    TXLSVersion XLSVersion() const { return version_; }
    // Changes the version: fails while a file is open, and for any version but xls50.
    void SetXLSVersion(TXLSVersion v);
    // Largest record body.
    int MaxBuffsize() const;
    // Size of the reserved area written into each sheet.
    int ReservedExtnamesSize() const { return reserved_size_; }
    // Sets it; values below 256 are ignored, values above MaxBuffsize are cut to it.
    void SetReservedExtnamesSize(int size);
    // True while a file is open.
    bool FileIsOpen() const { return file_ != nullptr; }
    // Index of the sheet being written (sheets started - 1).
    int CurrSheetIndex() const { return sheets_started_ - 1; }
    // Fonts used by the cell formats so far; grows across files.
    const TFontList& FontList() const { return fonts_; }

    // Creates the file, writes the workbook globals and, unless WriteGlobalData, starts sheet 1.
    void OpenFile();
    // Finishes the current sheet and starts the next one.
    void NextSheet();
    // Completes every sheet not yet started and closes the file; nothing when none is open.
    void CloseFile();
    // Drops the file being written: nothing is left of it and an older file of
    // that name stays as it was; nothing when none is open.
    void AbandonFile() noexcept;
    // One text cell; an empty text writes nothing. Rows and columns count from 0;
    // a format below 0 is the default cell format.
    void WriteText(int col, int row, std::string_view text, int format);
    // One empty cell that carries a format (for borders).
    void WriteBlank(int col, int row, int format);
    // Width of columns first..last in 1/256 of a character.
    void SetColumnWidth(int first, int last, int width, int format);

  private:
    template <typename Fill> void put(uint16_t number, Fill&& fill);
    void put_word(uint16_t number, uint16_t word);
    void emit_record(uint16_t number, size_t length);
    template <typename Op> void storage(Op&& op);
    void write_globals();
    void write_sheet_start();
    void write_sheet_trailer(int sheet);
    void check_open_for_cells() const;
    void check_cell(int row, int col) const;
    uint16_t check_format(int format) const;

    TXLSVersion version_ = TXLSVersion::xls50;
    int reserved_size_ = 256;
    TFontList fonts_;
    std::unique_ptr<xls_compound_file> file_;
    std::vector<uint8_t> buffer_;          // record header + work buffer
    std::vector<std::string> sheet_names_; // Windows-1251, fixed at opening
    std::vector<int64_t> offset_fields_;   // stream position of each sheet's offset
    int formats_at_open_ = 0;
    int sheets_started_ = 0;
    bool first_sheet_ = false;
};

// The writer the report builders use.
class TXLSWrite : public TCustomXLSWrite {};

} // namespace tavlar
