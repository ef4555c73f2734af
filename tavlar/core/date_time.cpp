/*
 * Converts between calendar fields and day-count instants, and builds and tests reporting periods
 * on top of that. Encoding validates the fields and counts days from 1970 before shifting to the
 * viewer's day zero; decoding rounds to whole milliseconds and runs the same steps backwards.
 * Periods store plain calendar fields down to the minute and become instants only when compared,
 * with 1 January 1950 standing in for a date that cannot be encoded. Date patterns from strftime
 * are first translated into the short form that format_date understands.
 */
#include "date_time.h"

#include "number_text.h"

#include <cmath>

namespace tavlar {
namespace {

constexpr std::int64_t msec_per_day = 86'400'000;
constexpr double period_tolerance = 1e-7; // days, about 9 ms
// Day count of 1970-01-01 in this calendar, to reuse the civil-day formulas.
constexpr std::int64_t unix_epoch_day = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor; yoe
    // then stays within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // m is unsigned and -3 wraps around when converted, but the sum wraps back: March gives 0,
    // January gives 10. The 153 / 5 term yields the days before that month, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the length of 400 years in days and 719468 the count from 1 March of year 0 to 1
    // January 1970. For that last date era is 4 and doe 135080, so 584388 + 135080 - 719468 gives
    // 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of days_from_civil, with the same March-based years and 400-year eras.
void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365; otherwise the last days of a long run of
    // years would fall into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the preceding March-based year, so one is added back
    // for them.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

} // namespace

bool is_gregorian_leap(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int gregorian_days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_gregorian_leap(year) ? 29 : days[month - 1];
}

// Parts from gregorian_days_in_month in century years: February 2100 has 29 days here and 28
// there.
int days_in_month(int year, int month) {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

std::optional<double> encode_date(int year, int month, int day) {
    // A month outside 1..12 is caught by the day test, since gregorian_days_in_month returns 0 for
    // it. The conversions to unsigned below depend on this check.
    if (year < 1 || year > 9999 || day < 1 || day > gregorian_days_in_month(year, month))
        return std::nullopt;
    return static_cast<double>(days_from_civil(year, static_cast<unsigned>(month),
                                               static_cast<unsigned>(day)) +
                               unix_epoch_day);
}

std::optional<double> encode_time(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return (hour * 3600 + minute * 60 + second) / 86400.0;
}

// The dereference cannot fail because this date is valid; its value is 18264.
double unknown_date() { return *encode_date(1950, 1, 1); }

double safe_date(int year, int month, int day) {
    return encode_date(year, month, day).value_or(unknown_date());
}

double safe_time(int hour, int minute, int second) {
    return encode_time(hour, minute, second).value_or(0.0);
}

date_parts decode_date_time(double t) {
    // Rounding to whole milliseconds first keeps an instant a hair below a full minute from being
    // decoded as the minute before.
    const auto ms = static_cast<std::int64_t>(std::llround(t * static_cast<double>(msec_per_day)));
    std::int64_t days = ms / msec_per_day;
    std::int64_t rest = ms % msec_per_day;
    // Division leaves a negative remainder for instants before day zero. For t = -0.25 the rest
    // becomes 18:00 and the day goes back by one, to 29 December 1899.
    if (rest < 0) {
        rest += msec_per_day;
        --days;
    }
    date_parts p;
    civil_from_days(days - unix_epoch_day, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3'600'000);
    p.minute = static_cast<int>(rest / 60'000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.msec = static_cast<int>(rest % 1000);
    return p;
}

std::string format_date(double t, std::string_view pattern) {
    const date_parts p = decode_date_time(t);
    std::string out;
    // Works on runs of equal characters, so the run length picks the form: "d.MM.yyyy" gives
    // 5.03.2024 for 5 March 2024. Runs of other lengths, such as "MMM", are copied as they are.
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == 'd' && run <= 2) {
            out += run == 2 ? two_digits(p.day) : std::to_string(p.day);
        } else if (c == 'M' && run <= 2) {
            out += run == 2 ? two_digits(p.month) : std::to_string(p.month);
        } else if (c == 'y' && (run == 2 || run == 4)) {
            out += run == 2 ? two_digits(p.year % 100) : std::to_string(p.year);
        } else {
            out.append(pattern.substr(i, run));
        }
        i += run;
    }
    return out;
}

std::string date_pattern_from_strftime(std::string_view f) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // A lone "%" at the end has no conversion letter and is copied.
        if (f[i] != '%' || i + 1 == f.size()) {
            out += f[i];
            continue;
        }
        std::size_t j = i + 1;
        // Steps over one modifier, so "%-d.%m.%Y" becomes "d.MM.yyyy".
        if (f[j] == 'E' || f[j] == 'O' || f[j] == '-') ++j; // modifiers and glibc's no-padding
        if (j >= f.size()) break;
        const bool no_pad = f[i + 1] == '-';
        switch (f[j]) {
        case 'd': out += no_pad ? "d" : "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += no_pad ? "M" : "MM"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'D': out += "MM/dd/yy"; break;
        case 'F': out += "yyyy-MM-dd"; break;
        case '%': out += '%'; break;
        // An unhandled conversion is copied whole, with its "%" and modifier.
        default: out += f.substr(i, j - i + 1); break;
        }
        i = j;
    }
    return out;
}

double report_period::start_instant() const {
    return safe_date(start_year, start_month, start_day) + safe_time(start_hour, start_minute, 0);
}

double report_period::end_instant() const {
    return safe_date(end_year, end_month, end_day) + safe_time(end_hour, end_minute, 0);
}

bool in_period(const report_period& period, double t) {
    return in_instants(period.start_instant(), period.end_instant(), t);
}

bool in_instants(double start, double end, double t) {
    return start - period_tolerance <= t && t <= end + period_tolerance;
}

report_period period_between(double from, double to) {
    // Seconds are cut off, not rounded, so both ends move back to the start of their minute.
    const date_parts a = decode_date_time(from);
    const date_parts b = decode_date_time(to);
    report_period p;
    p.start_day = static_cast<std::uint8_t>(a.day);
    p.start_month = static_cast<std::uint8_t>(a.month);
    p.start_year = static_cast<std::uint16_t>(a.year);
    p.start_hour = static_cast<std::uint8_t>(a.hour);
    p.start_minute = static_cast<std::uint8_t>(a.minute);
    p.end_day = static_cast<std::uint8_t>(b.day);
    p.end_month = static_cast<std::uint8_t>(b.month);
    p.end_year = static_cast<std::uint16_t>(b.year);
    p.end_hour = static_cast<std::uint8_t>(b.hour);
    p.end_minute = static_cast<std::uint8_t>(b.minute);
    return p;
}

report_period month_period(int year, int month) {
    // The start time keeps its default of 00:00. A month outside 1..12 gives end day 0, and both
    // ends then fall back to 1 January 1950 when turned into instants.
    report_period p;
    p.start_day = 1;
    p.start_month = p.end_month = static_cast<std::uint8_t>(month);
    p.start_year = p.end_year = static_cast<std::uint16_t>(year);
    p.end_day = static_cast<std::uint8_t>(gregorian_days_in_month(year, month));
    p.end_hour = 23;
    p.end_minute = 59;
    return p;
}

report_period day_period(int year, int month, int day) {
    report_period p;
    p.start_day = p.end_day = static_cast<std::uint8_t>(day);
    p.start_month = p.end_month = static_cast<std::uint8_t>(month);
    p.start_year = p.end_year = static_cast<std::uint16_t>(year);
    p.end_hour = 23;
    p.end_minute = 59;
    return p;
}

period_choices initial_period_choices(double first, double last) {
    period_choices c;
    c.free_start = first;
    c.free_end = last;
    const date_parts p = decode_date_time(last);
    // An archive ending in January 2024 gives December 2023, so the year has to step back along
    // with the month.
    c.year = p.month == 1 ? p.year - 1 : p.year;
    c.month = p.month == 1 ? 12 : p.month - 1;
    return c;
}

} // namespace tavlar
