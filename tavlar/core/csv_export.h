// The table of readings as comma-separated values for spreadsheets and databases.
#pragma once

#include "report_table.h"

#include <string>
#include <vector>

namespace tavlar {

// "YYYY-MM-DDTHH:MM" of an instant.
std::string iso_minute_text(double t);

// A header line and one line per data row: time, reading, increment,
// consumption per hour and the row's note; empty fields where a row has no
// reading. Numbers have 3 decimals and "." as separator.
std::vector<std::string> table_csv_lines(const report_table& table, archive_kind kind, bool mass_units);

} // namespace tavlar
