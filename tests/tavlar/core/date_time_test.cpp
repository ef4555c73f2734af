/*
 * Checks the date arithmetic that the reports rest on: day numbers with the time as a fraction,
 * fallbacks for bad fields, month lengths, date patterns and report periods. Day numbers count
 * from 30 December 1899. Two month lengths exist side by side, the meter's and the Gregorian one,
 * and the tests pin down where they differ.
 */
#include "date_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tavlar {
namespace {

TEST(DateTime, EncodesDayCountsLikeTheSystemCalendar) {
    EXPECT_EQ(encode_date(1899, 12, 30), 0.0);
    EXPECT_EQ(encode_date(1900, 1, 1), 2.0);
    // 18264 is 1 January 1950: 2 for 1 January 1900, plus 50 * 365 days and 12 leap days.
    EXPECT_EQ(unknown_date(), 18264.0);
    // Every day from 1970 to 2110 against the C library's own calendar.
    for (int y = 1970; y <= 2110; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= gregorian_days_in_month(y, m); ++d) {
                std::tm tm{};
                tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d;
                // 25569 is the day number of 1 January 1970. timegm reads the fields as UTC, so no
                // time zone or summer time shifts the division by 86400.
                const double expected = static_cast<double>(timegm(&tm) / 86400 + 25569);
                ASSERT_EQ(encode_date(y, m, d), expected) << y << "-" << m << "-" << d;
                const date_parts p = decode_date_time(expected + 0.75);
                ASSERT_TRUE(p.year == y && p.month == m && p.day == d && p.hour == 18);
            }
        }
    }
}

// A bad date gives unknown_date(), but a bad time gives 0.0, which can't be told from midnight.
TEST(DateTime, InvalidFieldsBecomeTheMarkers) {
    EXPECT_EQ(safe_date(2008, 13, 1), unknown_date());
    EXPECT_EQ(safe_date(2008, 4, 31), unknown_date());
    EXPECT_EQ(safe_date(2100, 2, 29), unknown_date()); // not a Gregorian date
    EXPECT_EQ(safe_date(10000, 1, 1), unknown_date());
    EXPECT_EQ(safe_date(2008, 2, 29), *encode_date(2008, 2, 29));
    EXPECT_EQ(safe_time(24, 0, 0), 0.0);
    EXPECT_EQ(safe_time(12, 60, 0), 0.0);
    EXPECT_DOUBLE_EQ(safe_time(23, 59, 0), 1439.0 / 1440.0);
}

TEST(DateTime, DaysInMonthFollowsTheMeterNotTheCalendar) {
    struct {
        int year, month, days;
    } cases[] = {{2008, 1, 31}, {2008, 2, 29}, {2009, 2, 28}, {2100, 2, 29}, {2000, 2, 29},
                 {2008, 4, 30}, {2008, 12, 31}, {2008, 0, 30}, {2008, 13, 30}};
    for (const auto& c : cases) EXPECT_EQ(days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
    EXPECT_EQ(gregorian_days_in_month(2100, 2), 28);
}

TEST(DateTime, FormatsShortDatesByPattern) {
    const double t = *encode_date(2008, 3, 5) + 0.5;
    EXPECT_EQ(format_date(t, "dd.MM.yyyy"), "05.03.2008");
    EXPECT_EQ(format_date(t, "d/M/yy"), "5/3/08");
    EXPECT_EQ(format_date(t, "yyyy-MM-dd"), "2008-03-05");
    EXPECT_EQ(format_date(t, "ddd y"), "ddd y"); // not fields: kept as they are
    EXPECT_EQ(date_pattern_from_strftime("%m/%d/%y"), "MM/dd/yy");
    EXPECT_EQ(date_pattern_from_strftime("%d.%m.%Y"), "dd.MM.yyyy");
    EXPECT_EQ(date_pattern_from_strftime("%F"), "yyyy-MM-dd");
    // Both %e and %-m become single-letter fields, which print without padding.
    EXPECT_EQ(date_pattern_from_strftime("%e-%-m-%Y"), "d-M-yyyy");
}

TEST(DateTime, PeriodIncludesBothEndsOfComputedInstants) {
    report_period p;
    p.start_day = 1, p.start_month = 3, p.start_year = 2008, p.start_hour = 10, p.start_minute = 7;
    p.end_day = 1, p.end_month = 3, p.end_year = 2008, p.end_hour = 12, p.end_minute = 30;
    const double t0 = *encode_date(2008, 3, 1);
    // The sum may differ in its last bits from the end of the period, so the comparison needs some
    // slack, though less than the minute that the rejected instants below are off by.
    EXPECT_TRUE(in_period(p, t0 + 12.0 / 24 + 30 * (1.0 / 1440))); // row instant of a block
    EXPECT_TRUE(in_period(p, t0 + 10.0 / 24 + 7 * (1.0 / 1440)));
    EXPECT_FALSE(in_period(p, t0 + 12.0 / 24 + 31 * (1.0 / 1440)));
    EXPECT_FALSE(in_period(p, t0 + 10.0 / 24 + 6 * (1.0 / 1440)));

    const report_period feb = month_period(2008, 2);
    EXPECT_EQ(feb.end_day, 29);
    EXPECT_EQ(feb.end_hour, 23);
    EXPECT_EQ(feb.end_minute, 59);
    // Periods use the Gregorian length, so this is 28 where days_in_month says 29.
    EXPECT_EQ(month_period(2100, 2).end_day, 28);
    const report_period back = period_between(feb.start_instant(), feb.end_instant());
    EXPECT_EQ(back.start_instant(), feb.start_instant());
    EXPECT_EQ(back.end_instant(), feb.end_instant());
}

// The choice is the first day of the month before the archive's last instant, wrapping over the
// year: 20 January 2008 gives December 2007. The free period starts at the archive's first
// instant.
TEST(DateTime, PeriodChoicesStartAMonthBeforeTheArchiveEnd) {
    const double first = *encode_date(2007, 11, 3);
    period_choices c = initial_period_choices(first, *encode_date(2008, 1, 20) + 0.5);
    EXPECT_EQ(c.free_start, first);
    EXPECT_EQ(c.year, 2007);
    EXPECT_EQ(c.month, 12);
    EXPECT_EQ(c.day, 1);
    c = initial_period_choices(first, *encode_date(2008, 3, 1));
    EXPECT_EQ(c.year, 2008);
    EXPECT_EQ(c.month, 2);
}

} // namespace
} // namespace tavlar
