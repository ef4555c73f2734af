/*
 * Writes an Office Open XML workbook cell by cell with libxlsxwriter, into a temporary file that
 * takes the target's name only after a complete close. open builds the formats and worksheets from
 * the writer's configuration; text, number, blank and column_width then act on the current sheet,
 * which next_sheet moves forward and never back. A run ends in close, which publishes the file, or
 * in abandon, which drops it. Failed cell writes and cells outside the sheet are thrown as
 * xls_error.
 */
#include "xls_report_xlsx.h"

#include "text_codec.h"
#include "xls_cp1251.h"
#include "xls_error.h"

#include <xlsxwriter.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tavlar {
namespace {

[[noreturn]] void fail(const std::string& what, lxw_error err) {
    throw xls_error(what + ": " + lxw_strerror(err));
}

// Valid XML text: malformed UTF-8 reads as the Excel 5 file shows it ("?"),
// control characters other than tab and line feed become "?".
std::string xml_safe(std::string_view text) {
    std::string out = is_valid_utf8(text) ? std::string(text) : cp1251_to_utf8(utf8_to_cp1251(text));
    // Works on bytes: every byte of a multi-byte UTF-8 character is 0x80 or above, so only ASCII
    // controls are hit, carriage return included.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') c = '?';
    return out;
}

void apply_font(lxw_format* f, const TExcelFont& font) {
    format_set_font_name(f, font.Name.c_str());
    format_set_font_size(f, font.Size);
    format_set_font_charset(f, font.Charset);
    if (font.Style.Has(TFontStyle::xfsBold)) format_set_bold(f);
    if (font.Style.Has(TFontStyle::xfsItalic)) format_set_italic(f);
    if (font.Style.Has(TFontStyle::xfsStrikeOut)) format_set_font_strikeout(f);
}

// Flushes a finished file to the disk before it replaces the older one.
void sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved first, as close may change errno.
        const int e = errno;
        if (fd >= 0) ::close(fd);
        throw xls_error("Cannot write \"" + path + "\": " + std::strerror(e));
    }
    ::close(fd);
}

// A writer cell format on a workbook format.
void apply_cell_format(lxw_format* f, const TCellFormat& cf) {
    apply_font(f, cf.Font);
    if (cf.WrapText) format_set_text_wrap(f);
    if (cf.Border.Has(TCellBorder::cbLeft)) format_set_left(f, LXW_BORDER_THIN);
    if (cf.Border.Has(TCellBorder::cbTop)) format_set_top(f, LXW_BORDER_THIN);
    if (cf.Border.Has(TCellBorder::cbRight)) format_set_right(f, LXW_BORDER_THIN);
    if (cf.Border.Has(TCellBorder::cbBottom)) format_set_bottom(f, LXW_BORDER_THIN);
}

} // namespace

// Covers a sink destroyed while open; after close there is neither a book nor a temporary name
// left to act on.
xlsx_sink::~xlsx_sink() { abandon(); }

void xlsx_sink::open(const std::string& path) {
    if (book_ != nullptr) throw xls_error("File is allready open");
    // The workbook goes to a temporary file beside the target and replaces it
    // only when complete, like the Excel 5 writer's files.
    // Created here with the mode a new file gets (mkstemp would leave it 0600).
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep parallel exports apart, as in "a.xlsx.tmp512-0"; staying in the
    // same directory lets rename replace the target in one step.
    const std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) throw xls_error("Cannot create \"" + path + "\": " + std::strerror(errno));
    ::close(fd);
    // With constant memory a row that was passed can no longer be filled, so callers must write
    // rows from top to bottom, as sheet_writer does.
    lxw_workbook_options options{};
    // Rows go out in order, so each finished row can leave memory.
    options.constant_memory = LXW_TRUE;
    book_ = workbook_new_opt(temp.c_str(), &options);
    if (book_ == nullptr) {
        std::remove(temp.c_str());
        throw xls_error("Cannot create \"" + path + "\": workbook not created");
    }
    // Stored before the steps that can throw, so abandon knows which temporary file to remove.
    path_ = path;
    temp_path_ = temp;
    try {
        // Keeps formats_ in the order of the configuration, since a cell's format number indexes
        // both.
        for (int k = 0; k < config_.Formats.Count(); ++k) {
            const TCellFormat& cf = config_.Formats[k];
            lxw_format* f = workbook_add_format(book_);
            apply_cell_format(f, cf);
            formats_.push_back(f);
        }
        for (const std::string& name : config_.Sheets) {
            const std::string safe = xml_safe(name);
            lxw_worksheet* ws = workbook_add_worksheet(book_, safe.c_str());
            if (ws == nullptr)
                throw xls_error("Cannot create the sheet \"" + safe + "\" of \"" + path +
                                "\": the name is not allowed or repeated, or no temporary file could be made");
            sheets_.push_back(ws);
        }
    } catch (...) {
        abandon();
        throw;
    }
    current_ = 0;
}

void xlsx_sink::next_sheet() {
    if (book_ == nullptr) throw xls_error("File is not open");
    if (current_ + 1 >= sheets_.size()) throw xls_error("No more sheets");
    ++current_;
}

lxw_format* xlsx_sink::format_of(int format) const {
    // A negative number means no format; the library takes a null pointer as its default.
    if (format < 0) return nullptr;
    if (format >= static_cast<int>(formats_.size()))
        throw xls_error("Cell format " + std::to_string(format) + " does not exist");
    return formats_[static_cast<std::size_t>(format)];
}

// Gives one workbook format per pair of cell format and number format. A thousand dates sharing
// both reuse the single entry made for the first, where otherwise the workbook would gain a format
// per cell.
lxw_format* xlsx_sink::format_of(int format, const std::string& number_format) {
    format_of(format); // fails for a format the writer does not have
    const auto key = std::make_pair(format, number_format);
    if (const auto it = number_formats_.find(key); it != number_formats_.end()) return it->second;
    lxw_format* f = workbook_add_format(book_);
    if (f == nullptr) throw xls_error("Cannot write \"" + path_ + "\": no memory for a cell format");
    if (format >= 0) apply_cell_format(f, config_.Formats[format]);
    format_set_num_format(f, number_format.c_str());
    number_formats_.emplace(key, f);
    return f;
}

void xlsx_sink::check_cell(int col, int row) const {
    if (book_ == nullptr) throw xls_error("File is not open");
    // Rows and columns count from 0, so 16383 is the last of a sheet's 16384 columns.
    if (row < 0 || row >= row_limit() || col < 0 || col > 16383)
        throw xls_error("Cell R" + std::to_string(row) + ",C" + std::to_string(col) + ": outside the sheet");
}

void xlsx_sink::text(int col, int row, std::string_view text, int format) {
    // Comes before the check, so an empty text returns quietly even for a cell outside the sheet.
    if (text.empty()) return;
    check_cell(col, row);
    const std::string safe = xml_safe(text);
    const lxw_error e = worksheet_write_string(sheets_[current_], static_cast<lxw_row_t>(row),
                                               static_cast<lxw_col_t>(col), safe.c_str(), format_of(format));
    if (e != LXW_NO_ERROR) fail("Cell R" + std::to_string(row) + ",C" + std::to_string(col), e);
}

void xlsx_sink::number(int col, int row, double value, std::string_view, const std::string& number_format,
                       int format) {
    // The shown text is not used: the cell holds the value, and number_format decides how it is
    // displayed.
    check_cell(col, row);
    const lxw_error e = worksheet_write_number(sheets_[current_], static_cast<lxw_row_t>(row),
                                               static_cast<lxw_col_t>(col), value, format_of(format, number_format));
    if (e != LXW_NO_ERROR) fail("Cell R" + std::to_string(row) + ",C" + std::to_string(col), e);
}

void xlsx_sink::blank(int col, int row, int format) {
    check_cell(col, row);
    const lxw_error e = worksheet_write_blank(sheets_[current_], static_cast<lxw_row_t>(row),
                                              static_cast<lxw_col_t>(col), format_of(format));
    if (e != LXW_NO_ERROR) fail("Cell R" + std::to_string(row) + ",C" + std::to_string(col), e);
}

void xlsx_sink::column_width(int first, int last, int width) {
    if (book_ == nullptr) throw xls_error("File is not open");
    if (first > last || first < 0 || last > 16383 || width < 0 || width > 65535)
        throw xls_error("Column width " + std::to_string(width) + " of columns " + std::to_string(first) +
                        ".." + std::to_string(last) + " cannot be set");
    // The library wants characters: a width of 2560 gives 2560 / 256.0 = 10.
    const lxw_error e = worksheet_set_column(sheets_[current_], static_cast<lxw_col_t>(first),
                                             static_cast<lxw_col_t>(last), width / 256.0, nullptr);
    if (e != LXW_NO_ERROR) fail("Column width", e);
}

void xlsx_sink::close() {
    if (book_ == nullptr) return;
    lxw_workbook* book = book_;
    // Cleared before workbook_close, which frees the workbook even when it fails; an abandon after
    // the exception must not close it again. The pointers in the lists die with it.
    book_ = nullptr;
    sheets_.clear();
    formats_.clear();
    number_formats_.clear();
    const lxw_error e = workbook_close(book);
    try {
        if (e != LXW_NO_ERROR) fail("Cannot write \"" + path_ + "\"", e);
        // Data reaches the disk before the rename, so a crash in between leaves the older file
        // rather than an incomplete new one.
        sync_file(temp_path_);
        std::error_code ec;
        std::filesystem::rename(temp_path_, path_, ec);
        if (ec) throw xls_error("Cannot write \"" + path_ + "\": " + ec.message());
    } catch (...) {
        // Removes the temporary file here and forgets its name, leaving the abandon that
        // write_workbook calls next nothing to do.
        std::remove(temp_path_.c_str());
        temp_path_.clear();
        throw;
    }
    temp_path_.clear();
}

// Can be called in any state, also twice: each step is skipped or has no effect once the pointer
// and name are cleared.
void xlsx_sink::abandon() noexcept {
    if (book_ != nullptr) {
        // The library has no way to drop a workbook: it is completed into the
        // temporary file, which then goes.
        workbook_close(book_);
        book_ = nullptr;
    }
    sheets_.clear();
    formats_.clear();
    number_formats_.clear();
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
}

} // namespace tavlar
