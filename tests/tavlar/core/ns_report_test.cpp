/*
 * Checks how dated device events become table rows, totals of lost time and a printable text.
 * Hand-written events go through build_ns_table or ns_intervals, while the text test fills an
 * ns_table itself, so that layout is tested apart from counting. Times are doubles counted in
 * days, which is why expected durations are written as hours over 24 or multiples of a minute.
 */
#include "ns_report.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

// The date is dereferenced unchecked, so the arguments must form a real date. The time is a
// fraction of a day: 1:05 adds 65/1440.
double at(int y, int mo, int d, int h, int mi) { return *encode_date(y, mo, d) + safe_time(h, mi, 0); }
// new_time matters for ns_time_set, whose row prints it; the other kinds leave it 0.
ns_event ev(std::uint8_t kind, double t, double new_time = 0) { return {kind, t, new_time}; }
constexpr double minute = 1.0 / 1440;

class NsReport : public ::testing::Test {
protected:
    // Runs from 1 March 0:00 to 31 March 23:59, not to midnight, so an event open since 23:00 on
    // the last day counts 59 minutes.
    report_period march = month_period(2008, 3);
    builtin_texts ru{language::russian};
    builtin_texts en{language::english};
};

TEST_F(NsReport, ListsShownEventsOfThePeriod) {
    const std::vector<ns_event> events{
        ev(ns_power_off, at(2008, 2, 28, 10, 0)),                       // before the period
        ev(ns_power_on, at(2008, 3, 1, 1, 5)),
        ev(ns_time_set, at(2008, 3, 2, 9, 0), at(2008, 3, 2, 12, 30)),
        ev(ns_sensors_off, unknown_date() + safe_time(3, 4, 0)),       // invalid stored date
        ev(ns_unknown, at(2008, 3, 3, 0, 0)),                          // never shown
        ev(ns_sensors_on, at(2008, 4, 1, 0, 0)),                       // after the period
    };
    // Three of the six events give rows. The one with an unknown date is kept although it cannot
    // be placed in the period, and its time 3:04 is not printed.
    ns_table t = build_ns_table(events, march, all_event_kinds, ru, "dd.MM.yyyy");
    EXPECT_EQ(t.grid, (text_grid{{"Время", "Событие"},
                                 {"01.03.2008, 1:05", "Включение питания"},
                                 {"02.03.2008, 9:00", "Установка времени. Новое время: 02.03.2008, 12:30"},
                                 {"Дата неизвестна", "Отключение датчиков"}}));

    // A set bit shows its event kind, and 0b11101 clears bit 1. The date pattern also shapes the
    // new time inside the event text.
    t = build_ns_table(events, march, 0b11101, en, "M/d/yyyy"); // power on hidden
    EXPECT_EQ(t.grid, (text_grid{{"Time", "Event"},
                                 {"3/2/2008, 9:00", "Time setup. New time: 3/2/2008, 12:30"},
                                 {"Unknown date", "Sensors disconnected"}}));

    // With every kind hidden, one empty row still stands below the heading.
    t = build_ns_table(events, march, 0, en, "dd.MM.yyyy");
    EXPECT_EQ(t.grid, (text_grid{{"Time", "Event"}, {"", ""}}));
}

TEST_F(NsReport, TotalsCountOnlyTimeInsideThePeriod) {
    struct {
        const char* name;
        std::vector<ns_event> events;
        // The abnormal total is not simply a sum: in the second case power is off until 3:00, yet
        // the abnormal time stops at the first switch-on, 0:45.
        double power_off, abnormal;
    } cases[] = {
        {"off before the period, on inside",
         {ev(ns_power_off, at(2008, 2, 28, 0, 0)), ev(ns_power_on, at(2008, 3, 1, 2, 0))},
         2.0 / 24, 2.0 / 24},
        {"a first switch-on counts from the period start",
         {ev(ns_sensors_on, at(2008, 3, 1, 0, 45)), ev(ns_power_on, at(2008, 3, 1, 3, 0))},
         3.0 / 24, 45 * minute},
        {"sensors and power",
         {ev(ns_sensors_off, at(2008, 3, 5, 10, 0)), ev(ns_sensors_on, at(2008, 3, 5, 10, 30)),
          ev(ns_power_off, at(2008, 3, 6, 0, 0)), ev(ns_power_on, at(2008, 3, 7, 1, 0))},
         25.0 / 24, 25.0 / 24 + 30 * minute},
        {"entirely outside",
         {ev(ns_power_off, at(2008, 4, 5, 0, 0)), ev(ns_power_on, at(2008, 4, 6, 0, 0))}, 0, 0},
        {"open at the end: counted up to the period end",
         {ev(ns_power_off, at(2008, 3, 31, 23, 0))}, 59 * minute, 59 * minute},
        {"opened before the period and never closed",
         {ev(ns_sensors_off, at(2008, 2, 1, 0, 0))}, 0, march.end_instant() - march.start_instant()},
        {"no events", {}, 0, 0},
    };
    for (const auto& c : cases) {
        const ns_table t = build_ns_table(c.events, march, all_event_kinds, ru, "dd.MM.yyyy");
        // Sums of day fractions are inexact in binary; 1e-9 of a day is below a tenth of a
        // millisecond.
        EXPECT_NEAR(t.power_off, c.power_off, 1e-9) << c.name;
        EXPECT_NEAR(t.abnormal, c.abnormal, 1e-9) << c.name;
    }
}

TEST_F(NsReport, DurationTexts) {
    // Leading zero units are left out, but a unit below a larger one is written even when it is 0.
    // Seconds are dropped, not rounded: 59.9 seconds give 0 minutes. The trailing blank belongs to
    // the text.
    struct {
        double days;
        language lang;
        const char* text;
    } cases[] = {
        {65 * minute, language::russian, "1 часов, 5 минут "},
        {45 * minute, language::russian, "45 минут "},
        {2 + 5 * minute, language::english, "2 days, 0 hours, 5 minutes "},
        {0, language::english, "0 minutes "},
        {3 + 4.0 / 24 + 59.9 / 86400, language::russian, "3 суток, 4 часов, 0 минут "},
    };
    for (const auto& c : cases) EXPECT_EQ(duration_text(c.days, builtin_texts(c.lang)), c.text) << c.days;
}

TEST_F(NsReport, IntervalsAndOverlaps) {
    const std::vector<ns_event> events{
        ev(ns_power_on, at(2008, 3, 1, 0, 0)),   // closes nothing
        ev(ns_power_off, at(2008, 3, 2, 10, 0)), ev(ns_power_on, at(2008, 3, 2, 12, 0)),
        ev(ns_sensors_off, at(2008, 3, 3, 23, 0)), ev(ns_sensors_on, at(2008, 3, 4, 1, 0)),
        ev(ns_time_set, at(2008, 3, 5, 0, 0)),
        ev(ns_power_off, at(2008, 3, 6, 6, 0)),  // still open at the end
    };
    const ns_interval_lists l = ns_intervals(events);
    ASSERT_EQ(l.power_off.size(), 2u);
    ASSERT_EQ(l.sensors_off.size(), 1u);
    // An interval with no closing event ends a million days after its start, so the window passed
    // to ns_overlap cuts it like any other.
    EXPECT_EQ(l.power_off[1].end, at(2008, 3, 6, 6, 0) + 1'000'000);
    const double day4 = *encode_date(2008, 3, 4);
    // The interval from 23:00 to 01:00 is split at midnight, leaving one hour for each day.
    EXPECT_NEAR(ns_overlap(l.sensors_off, day4 - 1, day4), 1.0 / 24, 1e-9);
    EXPECT_NEAR(ns_overlap(l.sensors_off, day4, day4 + 1), 1.0 / 24, 1e-9);
    // The closed interval gives 2 hours; the open one runs from 6 March 6:00 to 31 March 0:00,
    // which is 24.75 days.
    EXPECT_NEAR(ns_overlap(l.power_off, *encode_date(2008, 3, 2), *encode_date(2008, 3, 31)),
                2.0 / 24 + *encode_date(2008, 3, 31) - at(2008, 3, 6, 6, 0), 1e-9);
    EXPECT_EQ(ns_overlap({}, 0, 10), 0.0);
}

TEST_F(NsReport, TextReportWithTotal) {
    prepared_template p;
    p.header = {"Abnormal situations: ", ""};
    p.footer = {"end"};
    ns_table t;
    t.grid = {{"Time", "Event"}, {"01.03.2008, 1:05", "Power on"}};
    t.power_off = 2.0 / 24;
    t.abnormal = 3.0 / 24;
    // A column is as wide as its longest cell plus one blank. 2.0 / 24 has no exact binary form,
    // yet must print as 2 hours and not as 1 hour, 59 minutes.
    EXPECT_EQ(ns_report_lines(p, t, true, ns_total_kind::power_off, en),
              (std::vector<std::string>{"Abnormal situations: ", "",
                                        "|-----------------|---------|",
                                        "|Time             |Event    |",
                                        "|-----------------|---------|",
                                        "|01.03.2008, 1:05 |Power on |",
                                        "|-----------------|---------|",
                                        "",
                                        "Time of switching off of device in period of report: ",
                                        "2 hours, 0 minutes ",
                                        "",
                                        "end"}));
    // Without the total, its four lines go, blanks included: 2 header lines, 5 table lines and 1
    // footer line remain. With it, the duration is at index 9.
    const auto without = ns_report_lines(p, t, false, ns_total_kind::abnormal, en);
    EXPECT_EQ(without.size(), 8u);
    EXPECT_EQ(ns_report_lines(p, t, true, ns_total_kind::abnormal, ru)[9], "3 часов, 0 минут ");
}

} // namespace
} // namespace tavlar
