// Office Open XML workbooks with the same sheets, cell formats and fonts as
// a configured Excel 5 writer. Numbers and dates are number cells with a
// number format; everything else is text, as in the Excel 5 file.
#pragma once

#include "xls_report_sink.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tavlar {

class xlsx_sink final : public xls_cell_sink {
  public:
    // Keeps a reference to the configuration; it is read when the file is opened.
    explicit xlsx_sink(const TCustomXLSWrite& config) : config_(config) {}
    ~xlsx_sink() override;
    void open(const std::string& path) override;
    void next_sheet() override;
    void text(int col, int row, std::string_view text, int format) override;
    void number(int col, int row, double value, std::string_view shown, const std::string& number_format,
                int format) override;
    void blank(int col, int row, int format) override;
    void column_width(int first, int last, int width) override;
    void close() override;
    void abandon() noexcept override;
    int row_limit() const override { return 1048576; }

  private:
    lxw_format* format_of(int format) const;
    lxw_format* format_of(int format, const std::string& number_format);
    void check_cell(int col, int row) const;

    const TCustomXLSWrite& config_;
    lxw_workbook* book_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
    std::vector<lxw_format*> formats_;
    std::map<std::pair<int, std::string>, lxw_format*> number_formats_;
    std::size_t current_ = 0;
    std::string path_, temp_path_;
};

} // namespace tavlar
