// Date-time values of the viewer: day counts since 30 December 1899 00:00 with
// the time of day as the fraction, and the reporting period.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlar {

constexpr double minutes_per_day = 1440.0;
constexpr double hours_per_day = 24.0;

// Calendar fields of a date-time value (milliseconds rounded).
struct date_parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

// True for leap years of the Gregorian calendar (100 and 400 rules included).
bool is_gregorian_leap(int year);

// Days of a month by the full Gregorian calendar; 0 for a month outside 1..12.
int gregorian_days_in_month(int year, int month);

// Days of a month as the meter's archives count them: February has 29 days in
// every year divisible by 4, and any month value other than the 31-day ones has 30.
int days_in_month(int year, int month);

// The day count of a calendar date (years 1..9999), or nothing when it is no date.
std::optional<double> encode_date(int year, int month, int day);

// The fraction of a day of a time, or nothing when a field is out of range.
std::optional<double> encode_time(int hour, int minute, int second);

// The instant 1 January 1950 00:00 that stands for an unknown date.
double unknown_date();

// encode_date, with 1 January 1950 for a date that cannot be encoded.
double safe_date(int year, int month, int day);

// encode_time, with 00:00 for a time that cannot be encoded.
double safe_time(int hour, int minute, int second);

// Calendar fields of an instant.
date_parts decode_date_time(double t);

// The date of t written by a short date pattern: "d", "dd", "M", "MM", "yy" and
// "yyyy" are fields, every other character stands for itself.
std::string format_date(double t, std::string_view pattern);

// A date pattern from a strftime date format such as the locale's "%d.%m.%Y".
std::string date_pattern_from_strftime(std::string_view strftime_format);

// Reporting period, inclusive at both ends.
struct report_period {
    std::uint8_t start_day = 1, start_month = 1;
    std::uint16_t start_year = 2000;
    std::uint8_t start_hour = 0, start_minute = 0;
    std::uint8_t end_day = 1, end_month = 1;
    std::uint16_t end_year = 2000;
    std::uint8_t end_hour = 0, end_minute = 0;

    // safe_date(start date) + safe_time(start hour, start minute, 0).
    double start_instant() const;
    // safe_date(end date) + safe_time(end hour, end minute, 0).
    double end_instant() const;
};

// True when start <= t <= end; instants within 10 ms of an end count as on it,
// since rows are computed by adding units to a block start.
bool in_period(const report_period& period, double t);

// in_period for the period's instants computed once (loops over many instants).
bool in_instants(double start, double end, double t);

// The period whose ends are the minutes of two instants.
report_period period_between(double from, double to);

// Day 1 00:00 to the last day (Gregorian) 23:59 of a month.
report_period month_period(int year, int month);

// 00:00 to 23:59 of one day.
report_period day_period(int year, int month, int day);

// Where the period choices start after an archive was read: the free period
// spans the archive; the month and the day (day 1) are those of the month
// before the archive's last instant.
struct period_choices {
    double free_start = 0.0, free_end = 0.0;
    int year = 0, month = 0, day = 1;
};

// The period choices for an archive whose time range is [first, last].
period_choices initial_period_choices(double first, double last);

} // namespace tavlar
