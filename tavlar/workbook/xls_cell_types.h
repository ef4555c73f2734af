// What the Office Open XML workbooks hold as numbers and dates: a report text
// read back as its value and the number format that shows the same text.
#pragma once

#include "archive_kind.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavlar {

struct shown_number {
    double value = 0.0;
    std::string number_format; // "0", "0.00", ... as many decimals as the text
};

// A plain decimal ("-12", "3.50"); nothing for any other text ("-", "1 200", "1e3").
std::optional<shown_number> number_of_text(std::string_view text);

// The spreadsheet format of a short date pattern (see format_date): its fields
// as date codes, every other character quoted as a literal.
std::string spreadsheet_date_format(std::string_view date_pattern);

// The format of a table's date column for a kind: the date, then ", hh" for
// the hour archive and ", hh:mm" for the minute archive.
std::string table_date_format(std::string_view date_pattern, archive_kind kind);

// The format of an event's time: the date, then ", h:mm".
std::string event_time_format(std::string_view date_pattern);

// The instant as far as those formats show it (whole minutes), so a reader
// shows what the text report shows.
double shown_minute(double t);

} // namespace tavlar
