/*
 * Writes the readings table as CSV lines, one per row below a fixed header. Times, volumes and
 * rates are formatted afresh from the row values, while the note is taken from the table's text
 * grid and quoted if needed.
 */
#include "csv_export.h"

#include "number_text.h"

#include <cstdio>

namespace tavlar {
namespace {

// A field quoted when it holds a separator, a quote or a line break.
std::string csv_field(const std::string& s) {
    // ";" too: spreadsheets of many locales split on it.
    if (s.find_first_of(",;\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string iso_minute_text(double t) {
    const date_parts p = decode_date_time(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
    return buf;
}

std::vector<std::string> table_csv_lines(const report_table& table, archive_kind kind, bool mass_units) {
    const std::string unit = mass_units ? "t" : "m3";
    std::vector<std::string> lines{"time,reading_" + unit + ",increment_" + unit + ",consumption_" + unit +
                                   "_per_hour,notes"};
    // Scales an increment to an hourly rate: 48 m3 in a day row gives 2 m3 per hour.
    const double per_hour = kind == archive_kind::minute ? 60.0 : kind == archive_kind::hour ? 1.0 : 1.0 / 24.0;
    const int notes = table.columns.notes;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const table_row& r = table.rows[i];
        std::string line = iso_minute_text(r.time) + ",";
        if (r.flags != 255) { // the row has a reading
            line += fixed_decimals_text(r.v, 3) + "," + fixed_decimals_text(r.dv, 3) + "," +
                    fixed_decimals_text(r.dv * per_hour, 3);
        } else {
            // With the commas around it this leaves three empty fields, so the note stays in the
            // fifth column.
            line += ",,";
        }
        // The grid has one row ahead of the data rows, hence i + 1.
        line += "," + csv_field(table.grid[i + 1][static_cast<std::size_t>(notes)]);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace tavlar
