/*
 * Turns report texts and date patterns into what a spreadsheet cell needs: a value and a number
 * format that shows the same text. The date formats for table rows and for events both start from
 * the converted short date pattern and add a time part. Instants are cut to the minute to match
 * those formats.
 */
#include "xls_cell_types.h"

#include "date_time.h"

#include <cctype>
#include <charconv>

namespace tavlar {

// "3.50" gives value 3.5 with two decimals counted, hence the format "0.00"; "-12" gives -12 with
// "0".
std::optional<shown_number> number_of_text(std::string_view text) {
    std::size_t i = text.starts_with('-') ? 1 : 0;
    const std::size_t int_start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == int_start) return std::nullopt;
    std::size_t decimals = 0;
    if (i < text.size() && text[i] == '.') {
        const std::size_t frac_start = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        decimals = i - frac_start;
        // "3." is refused, as is ".5" by the check for leading digits.
        if (decimals == 0) return std::nullopt;
    }
    // Anything left over, such as the blank in "1 200", makes it a text.
    if (i != text.size()) return std::nullopt;
    shown_number n;
    // from_chars ignores the process locale (the viewer's may use a decimal comma).
    if (std::from_chars(text.data(), text.data() + text.size(), n.value).ec != std::errc{}) return std::nullopt;
    n.number_format = decimals == 0 ? "0" : "0." + std::string(decimals, '0');
    return n;
}

// Literals are collected and written in one pair of quotes when the next field or the end comes:
// dd.MM.yyyy becomes dd"."mm"."yyyy.
std::string spreadsheet_date_format(std::string_view pattern) {
    std::string out, literal;
    auto flush = [&] {
        if (literal.empty()) return;
        out += '"' + literal + '"';
        literal.clear();
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Other run lengths, such as ddd or a single y, count as literal text.
        const bool field = (c == 'd' && run <= 2) || (c == 'M' && run <= 2) || (c == 'y' && (run == 2 || run == 4));
        if (field) {
            flush();
            out.append(run, c == 'M' ? 'm' : c);
        } else {
            for (std::size_t k = 0; k < run; ++k) {
                // A quote cannot stand inside a quoted literal: it is escaped on its own.
                if (c == '"') {
                    flush();
                    out += "\\\"";
                } else {
                    literal += c;
                }
            }
        }
        i += run;
    }
    flush();
    return out;
}

std::string table_date_format(std::string_view date_pattern, archive_kind kind) {
    const std::string date = spreadsheet_date_format(date_pattern);
    switch (kind) {
    // The closing mm follows hh, which makes a spreadsheet read it as minutes, not months.
    case archive_kind::minute: return date + "\", \"hh\":\"mm";
    case archive_kind::hour: return date + "\", \"hh";
    default: return date;
    }
}

std::string event_time_format(std::string_view date_pattern) {
    return spreadsheet_date_format(date_pattern) + "\", \"h\":\"mm";
}

// Seconds are dropped, not rounded: 10:59:59 becomes 10:59:00.
double shown_minute(double t) {
    const date_parts p = decode_date_time(t);
    return safe_date(p.year, p.month, p.day) + safe_time(p.hour, p.minute, 0);
}

} // namespace tavlar
