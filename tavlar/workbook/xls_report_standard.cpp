// The standard workbook: per chosen archive kind one sheet with the report's
// header lines, the table and the footer lines, then the abnormal situations.
#include "xls_report.h"

#include "xls_report_common.h"

namespace tavlar {
namespace {

constexpr int format_plain = 0;
constexpr int format_titles = 1;

struct sheet_writer {
    xls_cell_sink& sink;
    const xls_report_options& options;
    xls_report_result& result;
    double done = 0.0, per_sheet = 1.0;

    // Header lines, the grid (titles in format 1) and footer lines from row 0
    // down; rows past the end of the sheet are left out with a notice.
    void write(const std::string& sheet, const std::vector<std::string>& header, const text_grid& grid,
               const std::vector<std::string>& footer) {
        const std::size_t total = header.size() + grid.size() + footer.size();
        const auto limit = static_cast<std::size_t>(sink.row_limit());
        if (total > limit)
            result.notices.push_back("Sheet \"" + sheet + "\": " + std::to_string(total) +
                                     " rows do not fit into a sheet; the rows from " + std::to_string(limit + 1) +
                                     " on are left out");
        std::size_t row = 0;
        auto line = [&](const std::string& text) {
            if (row < limit) sink.text(0, static_cast<int>(row), text, format_plain);
            ++row;
        };
        for (const std::string& h : header) line(h);
        for (std::size_t r = 0; r < grid.size() && row < limit; ++r, ++row) {
            for (std::size_t c = 0; c < grid[r].size(); ++c)
                sink.text(static_cast<int>(c), static_cast<int>(row), grid[r][c],
                          r == 0 ? format_titles : format_plain);
            if (options.progress && r % 4096 == 4095)
                options.progress(done + per_sheet * static_cast<double>(r) / static_cast<double>(grid.size()));
        }
        for (const std::string& f : footer) line(f);
        done += per_sheet;
        if (options.progress) options.progress(done);
    }
};

} // namespace

xls_report_result write_standard_workbook(excel_writers& writers, const loaded_archive& archive,
                                          const std::string& chosen_name, const xls_report_options& options) {
    xls_report_result result;
    TXLSWrite& w = writers.standard;
    const std::optional<std::string> name = xls_export_start(w, chosen_name, options);
    if (!name) return result;
    result.file_name = *name;

    // Sheet names are English whatever the language.
    const std::string archive_word = english_text(options, 101);
    w.Sheets = {"Sheet1", "Sheet2", "Sheet3", "Sheet4"};
    struct chosen_kind {
        bool chosen;
        archive_kind kind;
        const char* suffix;
    };
    const chosen_kind kinds[] = {{options.archives.minute, archive_kind::minute, " 1"},
                                 {options.archives.hour, archive_kind::hour, " 2"},
                                 {options.archives.day, archive_kind::day, " 3"}};
    std::size_t next = 0;
    for (const chosen_kind& k : kinds)
        if (k.chosen) w.Sheets[next++] = archive_word + k.suffix;
    if (options.archives.abnormal) w.Sheets[next++] = archive_word + "_n";

    const auto sink = make_cell_sink(w, *name);
    sheet_writer sheets{*sink, options, result};
    sheets.per_sheet = next == 0 ? 1.0 : 1.0 / static_cast<double>(next);
    write_workbook(*sink, *name, [&] {
        report_request request = options.request;
        std::size_t sheet = 0;
        for (const chosen_kind& k : kinds) {
            if (!k.chosen) continue;
            request.kind = k.kind;
            const table_report report = make_table_report(archive, request);
            if (report.table.truncated)
                result.notices.push_back("Sheet \"" + w.Sheets[sheet] + "\": the period holds more than " +
                                         std::to_string(max_table_rows) + " rows; the table stops there");
            sheets.write(w.Sheets[sheet], report.prepared.header, report.table.grid, report.prepared.footer);
            sink->next_sheet();
            result.last_kind = k.kind;
            ++sheet;
        }
        // The abnormal situations are prepared with the kind left selected.
        if (options.archives.abnormal) {
            const ns_report report = make_ns_report(archive, request, options.abnormal);
            sheets.write(w.Sheets[sheet], report.prepared.header, report.table.grid, report.prepared.footer);
        }
    });
    result.archive_saved = true;
    return result;
}

} // namespace tavlar
