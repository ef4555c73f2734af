/*
 * Checks the calculations behind the graph, without any drawing: axis labels and tick steps, the
 * time offset, plotted points, the mouse readout, zooming and panning, and the title. Spans under
 * two days are drawn relative to an offset, the start of a day; longer ones use absolute day
 * numbers with offset 0. Functions that turn axis values back into dates therefore need the same
 * offset as the build.
 */
#include "graph_axis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavlar {
namespace {

double at(int y, int m, int d, int h = 0, int min = 0) { return safe_date(y, m, d) + safe_time(h, min, 0); }

table_row data_row(double t, float v, float dv) { return {t, v, dv, 0}; }
// The row of a missing reading, for which graph_value gives no value.
table_row gap_row(double t) { return {t, -1.0f, -1.0f, 255}; }

TEST(GraphAxisTest, LabelFormatFollowsTheSpanOfThePeriod) {
    constexpr double minute = 1.0 / 1440;
    // The cases show which rule wins. A span under two days takes plain times even over new year.
    // After that, different years force full dates, even for three days. Only then does the limit
    // of seven days count, and exactly seven days still gets times.
    struct {
        const char* what;
        double s, e, offset;
        time_label_format format;
        double increment;
    } cases[] = {
        {"other years", at(2007, 12, 30), at(2008, 1, 2), 0, time_label_format::date_full, 1},
        {"one year, months apart", at(2008, 2, 1), at(2008, 4, 20), 0, time_label_format::day_month, 1},
        {"one month, over 7.005 days", at(2008, 3, 1), at(2008, 3, 8, 0, 10), 0, time_label_format::day, 1},
        {"one month, 7 days", at(2008, 3, 1), at(2008, 3, 8), 0, time_label_format::day_month_time, minute},
        {"over a month end, 3 days", at(2008, 3, 30), at(2008, 4, 2), 0, time_label_format::day_month_time,
         minute},
        {"under 2 days (offset)", at(2008, 3, 1, 5), at(2008, 3, 2, 4), at(2008, 3, 1), time_label_format::time,
         minute},
        {"under 2 days over new year", at(2007, 12, 31, 12), at(2008, 1, 1, 6), at(2007, 12, 31),
         time_label_format::time, minute},
    };
    for (const auto& c : cases) {
        const time_axis_style style = time_axis_style_for(c.s, c.e, c.offset);
        EXPECT_EQ(style.format, c.format) << c.what;
        EXPECT_DOUBLE_EQ(style.increment, c.increment) << c.what;
    }
}

TEST(GraphAxisTest, TimeLabelsAndSteps) {
    const double t = at(2008, 3, 5, 7, 4);
    EXPECT_EQ(time_label(t, time_label_format::date_full), "05.03.2008");
    EXPECT_EQ(time_label(t, time_label_format::day_month), "05.03");
    EXPECT_EQ(time_label(t, time_label_format::day), "05");
    EXPECT_EQ(time_label(t, time_label_format::day_month_time), "05.03,07:04");
    EXPECT_EQ(time_label(t - at(2008, 3, 5), time_label_format::time), "07:04"); // a relative value
    // One day of minutes with room for 10 labels: 3 hours; a year: months; never below the increment.
    EXPECT_DOUBLE_EQ(time_tick_step(1.0 / 1440, 1.0, 10), 180.0 / 1440);
    // 0.005 of a day is 7.2 minutes; ten labels would want 0.72 minutes each, which is raised to
    // the increment of one minute.
    EXPECT_DOUBLE_EQ(time_tick_step(1.0 / 1440, 0.005, 10), 1.0 / 1440);
    EXPECT_DOUBLE_EQ(time_tick_step(1.0, 0.5, 10), 1.0);
    // 366 days over 8 labels is 45.75 days each, rounded up to 60.
    EXPECT_DOUBLE_EQ(time_tick_step(1.0, 366, 8), 60.0);
    // 40 years over 5 labels is 8 years each, rounded up to 10 years of 365 days.
    EXPECT_DOUBLE_EQ(time_tick_step(1.0, 40 * 365.0, 5), 10 * 365.0);
    // Room for no labels at all must still give a positive step.
    EXPECT_GT(time_tick_step(1.0, 1e9, 0), 0.0);
}

TEST(GraphAxisTest, OffsetIsTheDayOfTheFirstRowForSpansUnderTwoDays) {
    const std::vector<table_row> rows{gap_row(at(2008, 3, 2, 0)), data_row(at(2008, 3, 2, 1), 5, 1)};
    // The period starts the evening before, where the archive has no rows.
    EXPECT_EQ(graph_offset({at(2008, 3, 1, 23), at(2008, 3, 2, 12)}, rows), at(2008, 3, 2));
    // Without rows the offset falls back to the day on which the period starts.
    EXPECT_EQ(graph_offset({at(2008, 3, 1, 23), at(2008, 3, 2, 12)}, {}), at(2008, 3, 1));
    // Exactly two days is no longer a short span, so the axis stays absolute.
    EXPECT_EQ(graph_offset({at(2008, 3, 1), at(2008, 3, 3)}, rows), 0.0);
    report_period backwards = period_between(at(2008, 3, 5), at(2008, 3, 1));
    // A period that ends before it starts collapses to an empty span instead of a negative one.
    EXPECT_EQ(graph_span_of(backwards).start, graph_span_of(backwards).end);
}

TEST(GraphAxisTest, ValuesUnitsAndLeftAxisRange) {
    const table_row r = data_row(at(2008, 3, 1), 100.0f, 0.5f);
    // Consumption is per hour: 0.5 in a minute is 30, and a day's increment is divided by 24.
    EXPECT_DOUBLE_EQ(*graph_value(r, archive_kind::minute, graph_data::consumption), 30.0);
    EXPECT_DOUBLE_EQ(*graph_value(r, archive_kind::hour, graph_data::consumption), 0.5);
    // The expected value repeats the rounding of 1/24 to float; with a double 1/24 the result
    // would differ by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(*graph_value(r, archive_kind::day, graph_data::consumption),
                     0.5 * static_cast<double>(static_cast<float>(1.0 / 24)));
    EXPECT_DOUBLE_EQ(*graph_value(r, archive_kind::day, graph_data::total), 100.0);
    EXPECT_FALSE(graph_value(gap_row(0), archive_kind::hour, graph_data::total));
    EXPECT_EQ(graph_unit(graph_data::consumption, true), text_id::unit_tons_per_hour);
    EXPECT_EQ(graph_unit(graph_data::consumption, false), text_id::unit_m3_per_hour);
    EXPECT_EQ(graph_unit(graph_data::total, true), text_id::unit_tons);
    EXPECT_EQ(graph_unit(graph_data::total, false), text_id::unit_m3);

    const std::vector<table_row> rows{data_row(1, 10, 2), gap_row(2), data_row(3, 40, 4)};
    const axis_window v = value_axis_range(rows, archive_kind::hour, graph_data::total);
    EXPECT_DOUBLE_EQ(v.min, 0.0);
    // The axis starts at 0 and leaves 5% above the largest value: 40 * 1.05 = 42. The gap's -1
    // must not pull the minimum down.
    EXPECT_DOUBLE_EQ(v.max, 42.0);
    // With only zeros, only gaps or no rows, the range becomes 0 to 1, so the axis keeps a height.
    for (const auto& flat : {std::vector<table_row>{data_row(1, 0, 0), gap_row(2)}, std::vector<table_row>{},
                             std::vector<table_row>{gap_row(1)}}) {
        const axis_window zero = value_axis_range(flat, archive_kind::hour, graph_data::total);
        EXPECT_EQ(zero.min, 0.0);
        EXPECT_EQ(zero.max, 1.0);
    }
    // The step sets the number of decimals: 0.2 needs one, 0.25 two and 50 none. Rounding noise
    // around a tick must neither add digits nor leave a minus sign on zero.
    EXPECT_EQ(value_label(0.4000000001, 0.2, "м3"), "0.4 м3");
    EXPECT_EQ(value_label(-1e-17, 0.25, "m3"), "0.00 m3");
    EXPECT_EQ(value_label(150, 50, "m3/hour"), "150 m3/hour");
}

TEST(GraphAxisTest, GapsBreakTheLineAndZeroGapsKeepTheirSegments) {
    // 0, gap, gap, 0, 5, gap, 3, 0, gap
    const std::vector<table_row> rows{data_row(10, 0, 0), gap_row(11), gap_row(12), data_row(13, 0, 0),
                                      data_row(14, 5, 5), gap_row(15), data_row(16, 3, 3), data_row(17, 0, 0),
                                      gap_row(18)};
    graph_points p;
    // The offset 10 is subtracted from each time, so x runs from 0 to 8. Gap rows keep their x and
    // get NaN as y, which breaks the line there.
    build_graph_points(rows, archive_kind::hour, graph_data::total, 10, p);
    ASSERT_EQ(p.x.size(), rows.size());
    EXPECT_EQ(p.x[0], 0.0);
    EXPECT_EQ(p.x[8], 8.0);
    for (std::size_t i : {1u, 2u, 5u, 8u})
        EXPECT_TRUE(std::isnan(p.y[i])) << i;
    EXPECT_EQ(p.y[4], 5.0);
    // Black along zero: rows 0..3 as one line, then 7..8 after a break; not 4..6 (value 5 carried).
    const std::vector<double> gx{0, 1, 2, 3, 5, 7, 8};
    ASSERT_EQ(p.zero_gap_x, gx);
    // The NaN at x 5 separates the two runs; without it the zero line would go on from 3 to 7,
    // across rows with other values.
    EXPECT_TRUE(std::isnan(p.zero_gap_y[4]));
    EXPECT_EQ(p.zero_gap_y[0], 0.0);

    // The same object is filled again, so the points of the previous build have to be cleared.
    build_graph_points({}, archive_kind::hour, graph_data::total, 0, p);
    EXPECT_TRUE(p.x.empty());
    EXPECT_TRUE(p.zero_gap_x.empty());
}

TEST(GraphAxisTest, ReadoutOverRowsWithAndWithoutData) {
    const double day = at(2008, 3, 1);
    const std::vector<table_row> rows{data_row(day + 5.0 / 24, 12.5f, 2.25f), gap_row(day + 6.0 / 24)};
    // The mouse is 0.01 of a day, about 14 minutes, past the 05:00 row and still reads that row.
    // 2.25 is exact in binary, so the expected 2.3 needs halves rounded up; rounding to even would
    // give 2.2.
    EXPECT_EQ(readout_text(rows, archive_kind::hour, graph_data::consumption, day, 5.0 / 24 + 0.01, "m3/hour"),
              "01.03.2008,05  2.3 m3/hour");
    // A row without data reads as a dash, while a place beyond the last row gives no text at all.
    EXPECT_EQ(readout_text(rows, archive_kind::hour, graph_data::total, day, 6.0 / 24, "m3"), "-");
    EXPECT_EQ(readout_text(rows, archive_kind::hour, graph_data::total, day, 7.0 / 24, "m3"), "");
    // The point under the mouse is the row's own, not the mouse's x.
    const auto point = readout_at(rows, archive_kind::hour, graph_data::consumption, day, 5.0 / 24 + 0.01, "m3/hour");
    ASSERT_TRUE(point.has_value());
    EXPECT_NEAR(point->x, 5.0 / 24, 1e-9);
    // The point carries the exact value; only the text is rounded.
    EXPECT_EQ(point->value, 2.25);
    const auto gap = readout_at(rows, archive_kind::hour, graph_data::total, day, 6.0 / 24 - 0.01, "m3");
    ASSERT_TRUE(gap.has_value());
    EXPECT_FALSE(gap->value.has_value());
    const std::vector<table_row> minutes{data_row(day + 61.0 / 1440, 7, 0.5f)};
    // The minute's 0.5 is shown as 30.0 an hour, and with offset 0 the x is an absolute instant.
    EXPECT_EQ(readout_text(minutes, archive_kind::minute, graph_data::consumption, 0, day + 61.0 / 1440, "т"),
              "01.03.2008,01:01  30.0 т");
    const std::vector<table_row> days{data_row(day, 7, 0.5f)};
    EXPECT_EQ(readout_text(days, archive_kind::day, graph_data::total, 0, day + 0.4, "m3"), "01.03.2008  7.0 m3");
}

TEST(GraphAxisTest, ZoomPanAndUndoGiveTheFreePeriod) {
    const double day = at(2008, 3, 1);
    const free_period current{day + 0.25, day + 1.5};
    // Relative axis values are counted from the offset of the build.
    free_period z = zoomed_period(current, {0.5, 0.75}, day);
    EXPECT_NEAR(z.start, day + 0.5, 1e-9);
    EXPECT_NEAR(z.end, day + 0.75, 1e-9);
    z = zoomed_period(current, {day + 3.25, day + 4.5}, 0);
    EXPECT_NEAR(z.start, day + 3.25, 1e-9);
    // A window at day 1 or before sets only the times.
    z = zoomed_period(current, {0.5, 0.75}, 0);
    EXPECT_NEAR(z.start, day + 0.5, 1e-9);
    // The end keeps its own date, the day after the start's, and only its time becomes 0.75.
    EXPECT_NEAR(z.end, day + 1.75, 1e-9);

    free_period p = panned_period(current, {0.1, 0.6}, day);
    EXPECT_NEAR(p.start, day + 0.1, 1e-9);
    EXPECT_NEAR(p.end, day + 0.6, 1e-9);
    p = panned_period(current, {-day - 2.5, -day + 1}, day); // dragged before day 0
    EXPECT_EQ(p.start, 0.0);
    // The window runs from -2.5 to 1 once the offset is added. Moving the start to 0 shifts the
    // end by the same 2.5, so the width of 3.5 days is kept.
    EXPECT_NEAR(p.end, 3.5, 1e-9);
    const double inf = std::numeric_limits<double>::infinity();
    p = panned_period(current, {-inf, 1}, 0); // the old loop of "add a day" would never end
    // An infinite edge leaves the current period in place.
    EXPECT_EQ(p.start, current.start);

    // The end of 0 leaves the current end unchanged, while the start moves to the given instant.
    const free_period u = whole_archive_period(current, day - 30, 0);
    EXPECT_EQ(u.start, day - 30);
    EXPECT_EQ(u.end, current.end);
}

TEST(GraphAxisTest, TitleLines) {
    const graph_title_texts texts{"Часовой", " архив. Серийный номер: ", "Описание прибора", "Временной интервал: ",
                                  "до"};
    const report_period p = period_between(at(2008, 3, 1, 5, 7), at(2008, 11, 30, 23, 59));
    // An empty description drops its line, leaving two. In the dates the day and hour are
    // unpadded, while month and minute have two digits.
    EXPECT_EQ(graph_title_lines(texts, 1234, "", p),
              (std::vector<std::string>{"Часовой архив. Серийный номер: 1234",
                                        "Временной интервал: 1.03.2008, 5:07 до 30.11.2008, 23:59"}));
    const auto lines = graph_title_lines(texts, -1, "котельная", p);
    ASSERT_EQ(lines.size(), 3u);
    // A serial of -1 is printed as it stands.
    EXPECT_EQ(lines[0], "Часовой архив. Серийный номер: -1");
    EXPECT_EQ(lines[1], "Описание прибора: котельная");
}

} // namespace
} // namespace tavlar
