// Where the report builders put their cells: an Excel 5 workbook through the
// workbook writer, or an Office Open XML workbook, both set up from the same
// writer configuration (sheet names, cell formats, default font) so the two
// files hold the same texts, widths, borders and fonts.
#pragma once

#include "xls_write.h"

#include <memory>
#include <string>
#include <string_view>

namespace tavlar {

class xls_cell_sink {
  public:
    virtual ~xls_cell_sink() = default;
    // Creates the workbook (replacing an older file only when it is closed) and starts the first sheet.
    virtual void open(const std::string& path) = 0;
    // Finishes the current sheet and starts the next one.
    virtual void next_sheet() = 0;
    // One text cell; an empty text writes nothing.
    virtual void text(int col, int row, std::string_view text, int format) = 0;
    // A number or a date-time shown as `shown`: the Excel 5 file keeps the
    // text cell, the Office Open XML file holds the value with the number
    // format that shows it the same.
    virtual void number(int col, int row, double value, std::string_view shown, const std::string& number_format,
                        int format) = 0;
    // One empty cell that carries a format (for borders).
    virtual void blank(int col, int row, int format) = 0;
    // Width of columns first..last in 1/256 of a character.
    virtual void column_width(int first, int last, int width) = 0;
    // Completes the remaining sheets and puts the file in place.
    virtual void close() = 0;
    // Drops a file being written after a failure: the older file stays.
    virtual void abandon() noexcept = 0;
    // Rows a sheet holds.
    virtual int row_limit() const = 0;
};

// The Excel 5 workbook of a configured writer.
class biff5_sink final : public xls_cell_sink {
  public:
    explicit biff5_sink(TCustomXLSWrite& writer) : w_(writer) {}
    void open(const std::string& path) override;
    void next_sheet() override { w_.NextSheet(); }
    void text(int col, int row, std::string_view text, int format) override {
        w_.WriteText(col, row, text, format);
    }
    void number(int col, int row, double, std::string_view shown, const std::string&, int format) override {
        w_.WriteText(col, row, shown, format);
    }
    void blank(int col, int row, int format) override { w_.WriteBlank(col, row, format); }
    void column_width(int first, int last, int width) override { w_.SetColumnWidth(first, last, width, 0); }
    void close() override { w_.CloseFile(); }
    void abandon() noexcept override { w_.AbandonFile(); }
    int row_limit() const override { return 16384; }

  private:
    TCustomXLSWrite& w_;
};

// True when a file name asks for the Office Open XML workbook (ends in ".xlsx", any case).
bool is_xlsx_name(const std::string& path);

// The sink a file name asks for, over the writer's configuration.
std::unique_ptr<xls_cell_sink> make_cell_sink(TCustomXLSWrite& writer, const std::string& path);

} // namespace tavlar
