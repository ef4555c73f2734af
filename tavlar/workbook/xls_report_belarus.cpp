// The report of type "Belarus": counter readings, consumption, mean hourly
// consumption and the power-off and sensors-off times, one row per day of a
// month or of a free period, or one row per hour of a day.
#include "xls_report.h"

#include "number_text.h"
#include "xls_cell_types.h"
#include "xls_report_belarus.h"
#include "xls_report_common.h"

#include <cmath>
#include <cstdint>

namespace tavlar {

// Pads a single digit only: 7 gives "07", while 125 stays "125". The cast keeps the low 16 bits,
// so values must lie in 0..65535.
std::string two_digit_text(long long n) {
    const std::string s = std::to_string(static_cast<std::uint16_t>(n));
    return s.size() == 1 ? "0" + s : s;
}

namespace {

// Whole minutes of a span; the small allowance keeps a span that is a whole
// number of minutes, computed from day counts, from losing a minute.
long long whole_minutes(double days) { return static_cast<long long>(std::floor(days * 1440.0 + 1e-6)); }

} // namespace

// Hours are not wrapped at a day: 1.5 days are 2160 minutes and give "36:00".
std::string hours_minutes_text(double days) {
    const long long m = whole_minutes(days);
    return two_digit_text(m / 60) + ":" + two_digit_text(m % 60);
}

std::string minutes_text(double days) { return two_digit_text(whole_minutes(days)); }

namespace {

// Border sets of the writer's eight formats.
void set_borders(TCustomXLSWrite& w) {
    using b = TCellBorder;
    // Indexed by the format numbers used in head and the rows. Format 3 opens a heading column at
    // the top, 4 continues it downwards without a line between rows, and 5 and 6 together frame a
    // heading over two columns.
    const TSet<TCellBorder> borders[8] = {{},
                                          {},
                                          {b::cbLeft, b::cbTop, b::cbRight, b::cbBottom},
                                          {b::cbLeft, b::cbTop, b::cbRight},
                                          {b::cbLeft, b::cbRight},
                                          {b::cbTop},
                                          {b::cbTop, b::cbRight},
                                          {b::cbRight}};
    for (int k = 0; k < 8 && k < w.Formats.Count(); ++k) w.Formats[k].Border = borders[k];
}

// Row 0 holds the title and rows 2 to 5 the column headings, so a change to the heading rows must
// move this too.
constexpr int first_data_row = 6;
constexpr int data_format = 2;

enum class unit { day, hour };

// What differs between the three reports.
struct layout {
    unit row_unit;
    // These are text ids, looked up when the heading is written.
    int first_column_title, reading_time, per_row_quantity, mean_word, duration_unit;
    bool wide_first_column;
};

// Writes the sheet from top to bottom: head, then data_row for each unit, then total_row. The sums
// are gathered by data_row, so the total must come last, and a new object is needed for each
// report.
struct report_writer {
    xls_cell_sink& sink;
    const loaded_archive& archive;
    const xls_report_options& options;
    layout lay;
    ns_interval_lists intervals;
    double consumption = 0.0, power_off = 0.0, sensors_off = 0.0;
    double mean_sum = 0.0;
    // Counts only the rows that had a mean, which can be fewer than the rows written.
    long mean_count = 0;

    std::string t(int id) const { return report_text(options, id); }

    std::string duration(double days) const {
        return lay.row_unit == unit::day ? hours_minutes_text(days) : minutes_text(days);
    }

    // A reading or consumption: a number where the text is one ("-" stays text).
    void value(int col, int row, const std::string& text, int format) {
        if (const auto n = number_of_text(text))
            sink.number(col, row, n->value, text, n->number_format, format);
        else
            sink.text(col, row, text, format);
    }

    // A duration: hours and minutes as a time span, or whole minutes.
    void duration_cell(int col, int row, double days, int format) {
        // The number is made from the same whole minutes as the text, so both agree: 90 minutes
        // are stored as 90 / minutes_per_day and read 01:30.
        const std::string text = duration(days);
        if (lay.row_unit == unit::day)
            sink.number(col, row, static_cast<double>(whole_minutes(days)) / minutes_per_day, text, "[hh]:mm", format);
        else
            sink.number(col, row, static_cast<double>(whole_minutes(days)), text, "00", format);
    }

    // The first column: a day of the month or an hour as a number, a day of a free period as a date.
    void label(int row, const std::string& text, double start) {
        // Only the free period has this column wide; its day value is written unchanged as the
        // cell's number, and the format shows it as a date.
        if (lay.wide_first_column)
            sink.number(0, row, start, text, "dd\".\"mm\".\"yyyy", data_format);
        else
            value(0, row, text, data_format);
    }

    void head(const std::string& title) {
        sink.column_width(1, 3, 3000);
        sink.column_width(4, 5, 4000);
        if (lay.wide_first_column) sink.column_width(0, 0, 3000);
        sink.text(1, 0, title, 0);
        struct cell {
            int id; // 0: blank
            int format;
        };
        // A heading is spread over up to four cells of a column, one line of words in each. Ids
        // taken from the layout are the words that differ between the reports.
        const cell rows[4][6] = {
            {{0, 3}, {1501, 3}, {1504, 3}, {1508, 3}, {1512, 5}, {0, 6}},
            {{lay.first_column_title, 4}, {1502, 4}, {1505, 4}, {lay.mean_word, 4}, {lay.duration_unit, 0}, {0, 7}},
            {{0, 4}, {lay.reading_time, 4}, {lay.per_row_quantity, 4}, {1511, 4}, {1514, 3}, {1514, 3}},
            {{0, 4}, {0, 4}, {0, 4}, {0, 4}, {1516, 4}, {1515, 4}},
        };
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) {
                // Cells without text are still written, since their borders complete the frame.
                if (rows[r][c].id == 0)
                    sink.blank(c, 2 + r, rows[r][c].format);
                else
                    sink.text(c, 2 + r, t(rows[r][c].id), rows[r][c].format);
            }
    }

    // A cell that holds a reading: not marked by bit 7 and present.
    static bool usable(const arc_cell& c) { return (c.flags & 0x80) == 0 && c.present != 0; }

    // A row needs two readings, at the start of its unit and at the start of the next; the
    // consumption is their difference. The last row therefore depends on a reading just past the
    // reported period.
    void data_row(int row, const std::string& label, double start) {
        const archive_kind kind = lay.row_unit == unit::day ? archive_kind::day : archive_kind::hour;
        const double length = lay.row_unit == unit::day ? 1.0 : 1.0 / 24.0;
        const bool mass = archive.archive.mass_units(kind);
        const std::uint8_t scale = archive.params.volume_scale;
        this->label(row, label, start);
        const arc_cell a = archive.archive.find_cell(kind, start);
        const bool a_ok = usable(a);
        // The starting reading is shown even when the next one is missing and the rest of the row
        // is dashes.
        value(1, row, a_ok ? fixed_point_text(cell_value(a, mass, scale), 2) : "-", data_format);
        const bool b_ok = a_ok && usable(archive.archive.find_cell(kind, start + length));
        // Such a row returns before the sums, so its power-off and sensors-off times are missing
        // from the totals as well.
        if (!b_ok) {
            for (int c = 2; c <= 5; ++c) sink.text(c, row, "-", data_format);
            return;
        }
        const arc_cell b = archive.archive.find_cell(kind, start + length);
        const float dv = cell_value(b, mass, scale) - cell_value(a, mass, scale);
        // A day's consumption is spread over 24 hours, so 48 gives a mean of 2; for an hour the
        // consumption is the mean.
        const double mean = lay.row_unit == unit::day ? dv / 24.0 : dv;
        value(2, row, fixed_point_text(dv, 2), data_format);
        value(3, row, fixed_point_text(mean, 2), data_format);
        mean_sum += mean;
        ++mean_count;
        // Takes just the part of the intervals inside this row's unit, so one that runs over
        // midnight is shared between two days.
        const double p = ns_overlap(intervals.power_off, start, start + length);
        const double s = ns_overlap(intervals.sensors_off, start, start + length);
        duration_cell(4, row, p, data_format);
        duration_cell(5, row, s, data_format);
        // The sums take the unrounded values, so the total can differ slightly from the sum of the
        // printed figures.
        consumption += dv;
        power_off += p;
        sensors_off += s;
    }

    void total_row(int row) {
        sink.text(0, row, t(1522), 0);
        value(2, row, fixed_point_text(consumption, 2), 0);
        // The mean of the row means, over the rows that had one; with no such row it is 0 instead
        // of a division by zero.
        value(3, row, fixed_point_text(mean_count == 0 ? 0.0 : mean_sum / static_cast<double>(mean_count), 2), 0);
        duration_cell(4, row, power_off, 0);
        duration_cell(5, row, sensors_off, 0);
    }

    void progress(int done, int total) const {
        // Reports each 64th row and the last one: 100 rows give calls at 64 and 100.
        if (options.progress && total > 0 && (done % 64 == 0 || done == total))
            options.progress(static_cast<double>(done) / static_cast<double>(total));
    }
};

std::string serial_text(const xls_report_options& o) { return std::to_string(o.serial); }

std::string date_text(double t) {
    const date_parts d = decode_date_time(t);
    return two_digit_text(d.day) + "." + two_digit_text(d.month) + "." + std::to_string(d.year);
}

// What a report needs before the file is opened; an error text instead when
// the selection cannot be reported.
struct plan {
    layout lay{};
    std::string title;
    std::vector<std::pair<std::string, double>> rows; // label and start of each unit
    // When this is set, title and rows are left unfilled and must not be used.
    std::string error;
};

plan month_plan(const xls_report_options& o) {
    plan p;
    p.lay = {unit::day, 1615, 1503, 1506, 1510, 1513, false};
    const int y = o.month_year, m = o.month;
    // Checked first because the month also selects a text id below.
    if (m < 1 || m > 12) {
        p.error = "Internal error in \"make_belarus_report_month\": incorrect month: " + std::to_string(m);
        return p;
    }
    auto t = [&](int id) { return report_text(o, id); };
    // The month names start at id 1600, so March is 1602.
    p.title = t(1500) + " " + serial_text(o) + " " + t(1612) + " " + t(1600 + m - 1) + " " + t(1613) +
              std::to_string(y) + " " + t(1614);
    const int days = gregorian_days_in_month(y, m);
    for (int d = 1; d <= days; ++d)
        if (const auto date = encode_date(y, m, d)) p.rows.emplace_back(std::to_string(d), *date);
    return p;
}

plan day_plan(const xls_report_options& o) {
    plan p;
    p.lay = {unit::hour, 1616, 1517, 1507, 1509, 1518, false};
    const int y = o.day_year, m = o.day_month, d = o.day;
    if (m < 1 || m > 12) {
        p.error = "Internal error in \"make_belarus_report_sutki\": incorrect month: " + std::to_string(m);
        return p;
    }
    const auto date = encode_date(y, m, d);
    // Catches days the month does not have, such as 30 February.
    if (!date) {
        p.error = "Internal error in \"make_belarus_report_sutki\": incorrect day: " + std::to_string(d);
        return p;
    }
    auto t = [&](int id) { return report_text(o, id); };
    // This title takes its month name from another run of ids, starting at 200: March is 202.
    p.title = t(1500) + " " + serial_text(o) + " " + t(1612) + " " + std::to_string(d) + " " + t(200 + m - 1) +
              " " + t(1613) + std::to_string(y) + " " + t(1614);
    // Each row starts a fraction of a day after midnight: hour 6 is the date plus 0.25.
    for (int h = 0; h < 24; ++h) p.rows.emplace_back(std::to_string(h), *date + h / 24.0);
    return p;
}

plan period_plan(const xls_report_options& o, int row_limit, std::vector<std::string>& notices) {
    plan p;
    p.lay = {unit::day, 1519, 1503, 1506, 1510, 1513, true};
    const double start = std::floor(o.free_start), end = std::floor(o.free_end);
    auto t = [&](int id) { return report_text(o, id); };
    p.title = t(1500) + " " + serial_text(o) + " " + t(1612) + " " + t(1520) + " " + date_text(start) + " " +
              t(1521) + " " + date_text(end);
    // Both end days count: 10.7 to 12.2 is floored to 10 and 12 and gives 3 days. An end before
    // the start gives zero or less, hence no rows.
    long long days = static_cast<long long>(end - start) + 1;
    // The rows and the total must fit into the sheet.
    const long long fit = row_limit - first_data_row - 1;
    if (days > fit) {
        notices.push_back(std::to_string(days) + " days do not fit into a sheet; the report stops after " +
                          std::to_string(fit) + " days");
        // Only the rows are cut; the title already names the whole period.
        days = fit;
    }
    for (long long i = 0; i < days; ++i) {
        const double day = start + static_cast<double>(i);
        p.rows.emplace_back(date_text(day), day);
    }
    return p;
}

} // namespace

// Settles the file name, prepares the writer, plans the rows and only then writes. A refused
// overwrite returns an empty result, a plan error returns its text, and in both cases
// archive_saved stays false.
xls_report_result write_belarus_report(excel_writers& writers, const loaded_archive& archive,
                                       const std::string& chosen_name, const xls_report_options& options) {
    xls_report_result result;
    TXLSWrite& w = writers.belarus;
    const std::optional<std::string> name = xls_export_start(w, chosen_name, options);
    if (!name) return result;
    result.file_name = *name;
    // The writer is reused between exports, so names and borders are set anew each time.
    w.Sheets = {"Surel-5 report", "sheet1"};
    set_borders(w);
    // Made before the plan, because the free period needs the sink's row limit.
    const auto sink = make_cell_sink(w, *name);

    const plan p = options.period_type == belarus_month ? month_plan(options)
                   : options.period_type == belarus_day ? day_plan(options)
                                                        : period_plan(options, sink->row_limit(), result.notices);
    // Nothing was exported: no file, and the archive is not marked saved.
    if (!p.error.empty()) {
        result.error = p.error;
        return result;
    }
    write_workbook(*sink, *name, [&] {
        // The sums are not listed here and start from their zero defaults.
        report_writer r{*sink, archive, options, p.lay, ns_intervals(archive.events)};
        r.head(p.title);
        const int n = static_cast<int>(p.rows.size());
        for (int i = 0; i < n; ++i) {
            r.data_row(first_data_row + i, p.rows[static_cast<std::size_t>(i)].first,
                       p.rows[static_cast<std::size_t>(i)].second);
            r.progress(i + 1, n);
        }
        r.total_row(first_data_row + n);
    });
    // Reached only when write_workbook returns without throwing.
    result.archive_saved = true;
    return result;
}

} // namespace tavlar
