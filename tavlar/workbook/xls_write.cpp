/*
 * Builds an Excel 5 workbook as a run of BIFF records, each composed in one shared work buffer and
 * sent straight to a compound file stream. OpenFile checks the names, creates the file and writes
 * the workbook-wide records; NextSheet ends one part and begins the next; CloseFile ends the last.
 * Cell and column calls add records to the sheet in progress, so sheets are filled strictly in
 * order. An open file_ marks the writer as open, and sheets_started_ with first_sheet_ tells which
 * part is being written. A failed storage operation closes the writer.
 */
#include "xls_write.h"

#include "xls_cp1251.h"
#include "xls_error.h"
#include "xls_records.h"
#include "xls_storage.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace tavlar {
namespace {

constexpr int max_buffsize_xls50 = 2080;
// Record number and body length, two 16-bit words in front of each body.
constexpr size_t header_size = 4;
// Code page of the texts. The workbook must declare the one its bytes are in;
// 1252 would make readers show the Cyrillic texts as Latin-1 characters.
constexpr uint16_t codepage_cyrillic = 1251;
// Sheet size of an Excel 5 workbook.
constexpr int max_rows = 16384;
constexpr int max_cols = 256;

// Windows-1251 bytes of a name or format text kept behind a length byte.
std::string short_text(std::string_view utf8, const char* what) {
    // The length counts after conversion: 200 Cyrillic letters are 400 bytes in UTF-8 but 200
    // here, so they fit.
    std::string bytes = utf8_to_cp1251(utf8);
    if (bytes.size() > xls_max_short_text)
        throw xls_error(std::string(what) + " \"" + std::string(utf8) +
                        "\" is longer than 255 bytes");
    return bytes;
}

// True for an empty string too, so a missing file name and one made of spaces are refused alike.
bool blank_only(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

} // namespace

// Defined here, not in the header, because the unique_ptr member needs the complete
// xls_compound_file type.
TCustomXLSWrite::TCustomXLSWrite() = default;

// Destroying an open writer completes the workbook, sheets not yet started included. Call
// AbandonFile first when the partial file is not wanted.
TCustomXLSWrite::~TCustomXLSWrite() {
    try {
        CloseFile();
    } catch (const std::exception& e) {
        // A destructor cannot pass the failure on; the file has been discarded.
        std::cerr << "workbook " << FileName << " not written: " << e.what() << '\n';
    }
}

void TCustomXLSWrite::SetXLSVersion(TXLSVersion v) {
    // Setting the version already in use is accepted even while a file is open.
    if (v == version_)
        return;
    if (FileIsOpen())
        throw xls_error("Version can not be changed while file is open");
    if (v != TXLSVersion::xls50)
        throw xls_error("Only the Excel 5 workbook version is supported");
    version_ = v;
}

int TCustomXLSWrite::MaxBuffsize() const {
    return max_buffsize_xls50;
}

void TCustomXLSWrite::SetReservedExtnamesSize(int size) {
    if (size < 256)
        return;
    // The whole area goes out as one RESERVED record, so a record body is its ceiling: 100 leaves
    // the size alone, 5000 becomes 2080. A new size counts from the next sheet started.
    reserved_size_ = std::min(size, MaxBuffsize());
}

// Runs a storage operation; a failed one has discarded the file, so the writer
// is closed again before the error goes on.
template <typename Op> void TCustomXLSWrite::storage(Op&& op) {
    try {
        op();
    } catch (const xls_error&) {
        // With file_ empty, FileIsOpen turns false, so a later CloseFile, also the destructor's,
        // returns at once instead of writing to a discarded file.
        file_.reset();
        buffer_.clear();
        buffer_.shrink_to_fit();
        throw;
    }
}

// Expects the body to lie in buffer_ after the header bytes already, as put leaves it.
void TCustomXLSWrite::emit_record(uint16_t number, size_t length) {
    TXLSRecordHeader header{number, static_cast<uint16_t>(length)};
    const std::span<uint8_t> body(buffer_.data() + header_size, buffer_.size() - header_size);
    if (OnWriteData)
        OnWriteData(*this, header, body);
    // Checked after the hook, since the hook may have raised RecLen. The header bytes are filled
    // in afterwards for the same reason.
    if (header.RecLen > MaxBuffsize())
        throw xls_error("Data size to large, max " + std::to_string(MaxBuffsize()) + " bytes");
    xls_body(std::span(buffer_).first(header_size)).u16(header.RecNo).u16(header.RecLen);
    // Header and body leave in one write: a record holding a single word takes 4 + 2 = 6 bytes of
    // the buffer, and whatever lies beyond is ignored.
    storage([&] { file_->write(std::span(buffer_).first(header_size + header.RecLen)); });
}

// Lets fill write the body behind the space kept for the header, then takes the record length from
// what was filled in. The buffer is shared, so fill must not write another record itself.
template <typename Fill> void TCustomXLSWrite::put(uint16_t number, Fill&& fill) {
    xls_body b{std::span<uint8_t>(buffer_).subspan(header_size)};
    fill(b);
    emit_record(number, b.size());
}

void TCustomXLSWrite::put_word(uint16_t number, uint16_t word) {
    put(number, [&](xls_body& b) { b.u16(word); });
}

void TCustomXLSWrite::OpenFile() {
    if (FileIsOpen())
        throw xls_error("File is allready open");
    if (blank_only(FileName))
        throw xls_error("Filename is missing");
    // Every name and text is checked before the file exists.
    std::vector<std::string> names;
    for (const std::string& s : Sheets)
        names.push_back(short_text(s, "Sheet name"));
    short_text(Font.Name, "Font name");
    for (int k = 0; k < Formats.Count(); ++k) {
        short_text(Formats[k].Font.Name, "Font name");
        if (Formats[k].TextFormat == TTextFormat::tfUser)
            short_text(Formats[k].TextFormatUser, "Number format");
    }

    sheets_started_ = 0;
    // If creation throws, file_ stays empty and the writer remains closed.
    file_ = std::make_unique<xls_compound_file>(FileName, "Book");
    buffer_.assign(header_size + static_cast<size_t>(MaxBuffsize()), 0);
    first_sheet_ = true;
    sheet_names_ = std::move(names);
    offset_fields_.clear();
    // Only formats present now get an XF record; check_format refuses those added later.
    formats_at_open_ = Formats.Count();
    write_globals();
    // With WriteGlobalData set, the globals stay open for further records until NextSheet or
    // CloseFile ends them.
    if (!WriteGlobalData)
        NextSheet();
}

void TCustomXLSWrite::write_globals() {
    namespace r = xls_rec;
    put(r::BOF, [](xls_body& b) { xls_bof(b, xls_bof_globals); });
    put(r::WRITEACCESS, xls_write_access);
    put_word(r::CODEPAGE, codepage_cyrillic);
    put_word(r::FNGROUPCOUNT, 14);
    // The count must match the EXTERNSHEET records that follow, one for each sheet name.
    put_word(r::EXTERNCOUNT, static_cast<uint16_t>(sheet_names_.size()));
    for (const std::string& name : sheet_names_)
        put(r::EXTERNSHEET, [&](xls_body& b) { xls_externsheet_own(b, name); });
    put_word(r::WINDOWPROTECT, 0);
    put_word(r::PROTECT, Options.Has(TSheetOption::soProtected) ? 1 : 0);
    put_word(r::PASSWORD, 0);
    put(r::WINDOW1, xls_window1);
    put_word(r::BACKUP, 0);
    put_word(r::HIDEOBJ, 0);
    put_word(r::DATEMODE, 0);
    put_word(r::PRECISION, 1);
    put_word(r::REFRESHALL, 0);
    put_word(r::BOOKBOOL, 0);
    for (int index = 50; index <= 58; ++index) {
        const std::string text = utf8_to_cp1251(xls_builtin_format_text(index, Locale));
        put(r::FORMAT, [&](xls_body& b) {
            xls_format(b, static_cast<uint16_t>(index), text.substr(0, xls_max_short_text));
        });
    }
    // The format number depends on k alone, not on how many user formats came before. If formats 0
    // and 2 are user formats, they get xls_first_user_format + 0 and + 2, and the number between
    // stays unused.
    for (int k = 0; k < formats_at_open_; ++k) {
        if (Formats[k].TextFormat != TTextFormat::tfUser)
            continue;
        const std::string text = utf8_to_cp1251(Formats[k].TextFormatUser);
        put(r::FORMAT, [&](xls_body& b) {
            xls_format(b, static_cast<uint16_t>(xls_first_user_format + k), text);
        });
    }
    for (int xf = 0; xf < xls_first_cell_xf; ++xf)
        put(r::XF, [&](xls_body& b) { xls_builtin_xf(b, xf); });
    for (int k = 0; k < formats_at_open_; ++k) {
        // This lookup also collects the fonts in fonts_, so the XF loop has to run before the FONT
        // loop below reads the list.
        const int font_pos = fonts_.Find(Formats[k].Font);
        put(r::XF, [&](xls_body& b) { xls_cell_xf(b, Formats[k], k, font_pos); });
    }
    const std::string default_font = utf8_to_cp1251(Font.Name);
    // Six copies of the default font come before the collected ones, so entry p of fonts_ is FONT
    // record p + 6, counted from 0.
    for (int i = 0; i < 6; ++i)
        put(r::FONT, [&](xls_body& b) { xls_font(b, Font, default_font); });
    for (int p = 0; p < fonts_.Count(); ++p) {
        const TExcelFont& f = fonts_.Items(p);
        const std::string name = utf8_to_cp1251(f.Name);
        put(r::FONT, [&](xls_body& b) { xls_font(b, f, name); });
    }
    for (int i = 0; i < xls_style_count; ++i)
        put(r::STYLE, [&](xls_body& b) { xls_style(b, i); });
    put(r::PALETTE, xls_palette);
    for (const std::string& name : sheet_names_) {
        // The sheet's position is not known yet, so the record carries 0 and the place of that
        // field is remembered. It must be taken before put, while tell still gives the start of
        // the record.
        offset_fields_.push_back(file_->tell() + xls_boundsheet_offset_field);
        put(r::BOUNDSHEET, [&](xls_body& b) { xls_boundsheet(b, 0, name); });
    }
}

void TCustomXLSWrite::NextSheet() {
    if (!FileIsOpen())
        throw xls_error("Call to NextSheet without OpenFile");
    if (sheets_started_ >= static_cast<int>(sheet_names_.size()))
        throw xls_error("Sheet index out of range");
    if (!first_sheet_)
        write_sheet_trailer(sheets_started_ - 1);
    first_sheet_ = false;
    // Ends the previous sheet or, before the first sheet, the globals. It must precede tell below,
    // so that the position found is that of the new sheet's BOF. If the stream is 3000 bytes long
    // after this record, 3000 goes into the sheet's offset field.
    put(xls_rec::END_OF_FILE, [](xls_body&) {});
    storage([&] {
        const int64_t bof = file_->tell();
        uint8_t field[4];
        xls_body(field).u32(static_cast<uint32_t>(bof));
        file_->seek(offset_fields_[static_cast<size_t>(sheets_started_)]);
        file_->write(field);
        // Without this the next record would overwrite the globals right behind the patched field.
        file_->seek_end();
    });
    // Raised before the sheet's first record, so a hook that asks CurrSheetIndex during
    // write_sheet_start already sees the new sheet.
    ++sheets_started_;
    write_sheet_start();
}

void TCustomXLSWrite::write_sheet_start() {
    namespace r = xls_rec;
    put(r::BOF, [](xls_body& b) { xls_bof(b, xls_bof_worksheet); });
    put_word(r::UNCALCED, 0);
    put_word(r::CALCMODE, 1);
    put_word(r::CALCCOUNT, 100);
    put_word(r::REFMODE, 1);
    put_word(r::ITERATION, 0);
    put(r::DELTA, xls_delta);
    put_word(r::SAVERECALC, 1);
    put_word(r::PRINTHEADERS, 0);
    put_word(r::PRINTGRIDLINES, 0);
    put_word(r::GRIDSET, 1);
    put(r::GUTS, xls_guts);
    put(r::DEFAULTROWHEIGHT, xls_default_row_height);
    put(r::COUNTRY, xls_country);
    put_word(r::WSBOOL, 0x04C1);
    put(r::HEADER, [](xls_body&) {});
    put(r::FOOTER, [](xls_body&) {});
    put_word(r::HCENTER, 0);
    put_word(r::VCENTER, 0);
    put(r::SETUP, xls_setup);
    put_word(r::EXTERNCOUNT, 1);
    put(r::EXTERNSHEET, xls_externsheet_self);
    put(r::RESERVED, [&](xls_body& b) { b.zeros(static_cast<size_t>(reserved_size_)); });
    put_word(r::DEFCOLWIDTH, 8);
}

// The window records that close a sheet; the EOF after them comes from
// NextSheet or CloseFile, so each part of the stream ends with exactly one.
void TCustomXLSWrite::write_sheet_trailer(int sheet) {
    // Options are read when the sheet ends, so a change to gridlines or headings made while its
    // cells are written still applies to it. Protection, in contrast, is read once at opening.
    const uint16_t options = xls_window2_options(sheet == 0, Options.Has(TSheetOption::soGridlines),
                                                 Options.Has(TSheetOption::soRowColHeadings));
    put(xls_rec::WINDOW1, xls_window1);
    put(xls_rec::WINDOW2, [&](xls_body& b) { xls_window2(b, options); });
    put(xls_rec::SELECTION, xls_selection);
}

void TCustomXLSWrite::AbandonFile() noexcept {
    // Destroying the unfinished compound file marks it as failed before closing it, which is what
    // discards it.
    file_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
}

void TCustomXLSWrite::CloseFile() {
    if (!FileIsOpen())
        return;
    // Each name already has a BOUNDSHEET record, so sheets the caller did not reach are written
    // empty to give their offset fields a real target.
    while (sheets_started_ < static_cast<int>(sheet_names_.size()))
        NextSheet();
    // Still true here only when the workbook has no sheet names; then the EOF below ends the
    // globals.
    if (!first_sheet_)
        write_sheet_trailer(sheets_started_ - 1);
    put(xls_rec::END_OF_FILE, [](xls_body&) {});
    buffer_.clear();
    buffer_.shrink_to_fit();
    storage([&] { file_->close(); });
    file_.reset();
}

void TCustomXLSWrite::check_open_for_cells() const {
    if (!FileIsOpen())
        throw xls_error("Can not write cells when file is closed");
}

void TCustomXLSWrite::check_cell(int row, int col) const {
    // Both count from 0, so the last cell accepted is row 16383, column 255. This also keeps the
    // 16-bit casts in the callers lossless.
    if (row < 0 || row >= max_rows || col < 0 || col >= max_cols) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Cell R%d,C%d: outside the sheet (%d rows, %d columns)", row,
                      col, max_rows, max_cols);
        throw xls_error(msg);
    }
}

uint16_t TCustomXLSWrite::check_format(int format) const {
    // Negative numbers pass on purpose and stand for the default cell format.
    if (format >= formats_at_open_)
        throw xls_error("Cell format " + std::to_string(format) + " does not exist");
    return xls_xf_index(format);
}

void TCustomXLSWrite::WriteText(int col, int row, std::string_view text, int format) {
    // Comes before the open check, so an empty text is ignored even when no file is open.
    if (text.empty())
        return;
    check_open_for_cells();
    const std::string bytes = utf8_to_cp1251(text);
    if (bytes.size() > xls_max_short_text) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Cell R%d,C%d: String length more than 255 bytes", row, col);
        throw xls_error(msg);
    }
    // The public methods take the column first, while check_cell and the record builders take the
    // row first.
    check_cell(row, col);
    const uint16_t xf = check_format(format);
    put(xls_rec::LABEL, [&](xls_body& b) {
        xls_label(b, static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf, bytes);
    });
}

void TCustomXLSWrite::WriteBlank(int col, int row, int format) {
    check_open_for_cells();
    check_cell(row, col);
    const uint16_t xf = check_format(format);
    put(xls_rec::BLANK, [&](xls_body& b) {
        xls_blank(b, static_cast<uint16_t>(row), static_cast<uint16_t>(col), xf);
    });
}

void TCustomXLSWrite::SetColumnWidth(int first, int last, int width, int format) {
    check_open_for_cells();
    // Row 0 is within every sheet, so only the column is really tested.
    check_cell(0, first);
    check_cell(0, last);
    // The width has to fit a 16-bit field. In units of 1/256 character, 2560 means ten characters;
    // first may equal last for a single column.
    if (first > last || width < 0 || width > 0xFFFF) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Column width %d for columns %d..%d is not possible", width,
                      first, last);
        throw xls_error(msg);
    }
    const uint16_t xf = check_format(format);
    put(xls_rec::COLINFO, [&](xls_body& b) {
        xls_colinfo(b, static_cast<uint16_t>(first), static_cast<uint16_t>(last),
                    static_cast<uint16_t>(width), xf);
    });
}

} // namespace tavlar
