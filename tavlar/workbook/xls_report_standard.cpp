// The standard workbook: per chosen archive kind one sheet with the report's
// header lines, the table and the footer lines, then the abnormal situations.
#include "xls_report.h"

#include "archive_document.h"
#include "xls_cell_types.h"
#include "xls_report_common.h"

#include <algorithm>

namespace tavlar {
namespace {

constexpr int format_plain = 0;
constexpr int format_titles = 1;

// Which grid cells hold numbers and dates (rows counted without the headings).
struct typed_columns {
    int date = -1;
    std::string date_format;
    std::vector<double> times; // per data row; negative: the text stays
    std::vector<int> numbers;
};

struct sheet_writer {
    xls_cell_sink& sink;
    const xls_report_options& options;
    xls_report_result& result;
    // Progress as a fraction of the export: done is what the finished sheets gave, per_sheet the
    // share of one. With four sheets the share is 0.25 and done ends at 1.
    double done = 0.0, per_sheet = 1.0;

    // Writes a typed value when one can be had and falls back to plain text otherwise: a date
    // without a usable time, or a number column whose text number_of_text cannot read, still shows
    // its text.
    void cell(const typed_columns& types, std::size_t data_row, int col, int row, const std::string& text) {
        if (col == types.date && data_row < types.times.size() && types.times[data_row] >= 0) {
            sink.number(col, row, types.times[data_row], text, types.date_format, format_plain);
            return;
        }
        if (std::find(types.numbers.begin(), types.numbers.end(), col) != types.numbers.end())
            if (const auto n = number_of_text(text)) {
                sink.number(col, row, n->value, text, n->number_format, format_plain);
                return;
            }
        sink.text(col, row, text, format_plain);
    }

    // Header lines, the grid (titles in format 1) and footer lines from row 0
    // down; rows past the end of the sheet are left out with a notice.
    void write(const std::string& sheet, const std::vector<std::string>& header, const text_grid& grid,
               const typed_columns& types, const std::vector<std::string>& footer) {
        const std::size_t total = header.size() + grid.size() + footer.size();
        const auto limit = static_cast<std::size_t>(sink.row_limit());
        // The limit is a count and the notice numbers rows from 1: with 16384 rows allowed and
        // 16390 needed, row 16385 is the first one named as left out.
        if (total > limit)
            result.notices.push_back("Sheet \"" + sheet + "\": " + std::to_string(total) +
                                     " rows do not fit into a sheet; the rows from " + std::to_string(limit + 1) +
                                     " on are left out");
        std::size_t row = 0;
        // Counts every line, written or not. Once the grid has filled the sheet, row equals limit,
        // so the footer lines are dropped without reaching the sink.
        auto line = [&](const std::string& text) {
            if (row < limit) sink.text(0, static_cast<int>(row), text, format_plain);
            ++row;
        };
        for (const std::string& h : header) line(h);
        // The grid stops at the limit because the Office Open XML sink throws for a row outside
        // the sheet, which would lose the whole export.
        for (std::size_t r = 0; r < grid.size() && row < limit; ++r, ++row) {
            for (std::size_t c = 0; c < grid[r].size(); ++c) {
                // Grid row 0 holds the titles, so times is indexed by r - 1: grid row 1 takes
                // times[0].
                if (r == 0)
                    sink.text(static_cast<int>(c), static_cast<int>(row), grid[r][c], format_titles);
                else if (!grid[r][c].empty())
                    cell(types, r - 1, static_cast<int>(c), static_cast<int>(row), grid[r][c]);
            }
            // Called once per 4096 grid rows. In the second of two sheets (done 0.5, per_sheet
            // 0.5), r = 4095 of 8190 rows reports 0.5 + 0.5 * 0.5 = 0.75.
            if (options.progress && r % 4096 == 4095)
                options.progress(done + per_sheet * static_cast<double>(r) / static_cast<double>(grid.size()));
        }
        for (const std::string& f : footer) line(f);
        done += per_sheet;
        if (options.progress) options.progress(done);
    }
};

typed_columns table_types(const report_table& table, archive_kind kind, const std::string& date_pattern) {
    typed_columns t;
    t.date = table.columns.date;
    t.date_format = table_date_format(date_pattern, kind);
    for (const table_row& r : table.rows) t.times.push_back(shown_minute(r.time));
    // A negative index is skipped, so numbers lists only columns a cell can match.
    for (const int c : {table.columns.v, table.columns.q})
        if (c >= 0) t.numbers.push_back(c);
    return t;
}

typed_columns event_types(const ns_table& table, const std::string& date_pattern) {
    typed_columns t;
    t.date = 0;
    t.date_format = event_time_format(date_pattern);
    // A negative time is kept out of shown_minute and stored as -1, which makes cell write the
    // event's text.
    for (const double time : table.times) t.times.push_back(time < 0 ? -1.0 : shown_minute(time));
    return t;
}

period_controls controls_of(const xls_report_options& o) {
    period_controls c;
    c.free_start = o.free_start, c.free_end = o.free_end;
    c.month_year = o.month_year, c.month = o.month;
    c.day_year = o.day_year, c.day_month = o.day_month, c.day = o.day;
    return c;
}

} // namespace

// Type and period carry over from one kind to the next. When coupled_report_type changes the type
// for the minute sheet, the hour sheet starts from that changed type and its period; the requested
// period lasts until the first change.
std::vector<standard_sheet> standard_sheet_plan(const xls_report_options& options) {
    std::vector<standard_sheet> plan;
    report_type type = static_cast<report_type>(options.period_type);
    report_period period = options.request.period;
    const std::pair<bool, archive_kind> kinds[] = {{options.archives.minute, archive_kind::minute},
                                                   {options.archives.hour, archive_kind::hour},
                                                   {options.archives.day, archive_kind::day}};
    for (const auto& [chosen, kind] : kinds) {
        if (!chosen) continue;
        const report_type coupled = coupled_report_type(kind, type);
        if (coupled != type) {
            type = coupled;
            period = period_of(type, controls_of(options));
        }
        plan.push_back({kind, type, period});
    }
    return plan;
}

xls_report_result write_standard_workbook(excel_writers& writers, const loaded_archive& archive,
                                          const std::string& chosen_name, const xls_report_options& options) {
    xls_report_result result;
    TXLSWrite& w = writers.standard;
    const std::optional<std::string> name = xls_export_start(w, chosen_name, options);
    // A refused overwrite returns here, before a sink is made or opened.
    if (!name) return result;
    result.file_name = *name;

    const std::vector<standard_sheet> plan = standard_sheet_plan(options);
    const bool xlsx = is_xlsx_name(*name);
    // The Excel 5 file keeps its four sheets with English names; the Office
    // Open XML file holds the chosen sheets named after their archives in the
    // export's language.
    std::vector<std::string> names;
    // Names follow plan order, since names[sheet - 1] later serves the sheet being written. The
    // Excel 5 number comes from the kind, not the position, so it does not shift when fewer
    // archives are chosen.
    for (const standard_sheet& s : plan)
        names.push_back(xlsx ? report_text(options, s.kind == archive_kind::minute ? 802
                                                    : s.kind == archive_kind::hour ? 801
                                                                                   : 800)
                             : english_text(options, 101) + " " + std::to_string(static_cast<int>(s.kind) + 1));
    if (options.archives.abnormal) names.push_back(xlsx ? report_text(options, 166) : english_text(options, 101) + "_n");
    // Counted before the filler names below, so progress is divided among the written sheets only.
    const std::size_t sheets_used = names.size();
    if (xlsx) {
        if (names.empty()) names.push_back("Sheet1");
    } else {
        // Fills up to four: after two used sheets, k runs over 2 and 3 and adds "Sheet3" and
        // "Sheet4".
        for (std::size_t k = names.size(); k < 4; ++k) names.push_back("Sheet" + std::to_string(k + 1));
    }
    // Set before the sink opens, because xlsx_sink::open creates its worksheets from the
    // configured names.
    w.Sheets = names;

    const auto sink = make_cell_sink(w, *name);
    sheet_writer sheets{*sink, options, result};
    sheets.per_sheet = sheets_used == 0 ? 1.0 : 1.0 / static_cast<double>(sheets_used);
    write_workbook(*sink, *name, [&] {
        report_request request = options.request;
        std::size_t sheet = 0;
        // The first call only counts, as open has already started the first sheet; from the second
        // on it moves the sink. Afterwards sheet - 1 is the index of the current sheet.
        auto next = [&] {
            if (sheet++ > 0) sink->next_sheet();
        };
        for (const standard_sheet& s : plan) {
            next();
            request.kind = s.kind;
            request.period = s.period;
            const table_report report = make_table_report(archive, request);
            if (report.table.truncated)
                result.notices.push_back("Sheet \"" + names[sheet - 1] + "\": the period holds more than " +
                                         std::to_string(max_table_rows) + " rows; the table stops there");
            sheets.write(names[sheet - 1], report.prepared.header, report.table.grid,
                         table_types(report.table, s.kind, request.date_pattern), report.prepared.footer);
            result.last_kind = s.kind;
            result.last_type = s.type;
        }
        // The abnormal situations are prepared with the kind and period left selected.
        if (options.archives.abnormal) {
            next();
            const ns_report report = make_ns_report(archive, request, options.abnormal);
            sheets.write(names[sheet - 1], report.prepared.header, report.table.grid,
                         event_types(report.table, request.date_pattern), report.prepared.footer);
        }
    });
    // Reached only when the file was closed without an exception, since write_workbook rethrows
    // failures.
    result.archive_saved = true;
    return result;
}

} // namespace tavlar
