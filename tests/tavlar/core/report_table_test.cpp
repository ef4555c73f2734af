#include "block_fixture.h"
#include "number_text.h"
#include "report_table.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

using namespace tavlar::test;

// Cumulative reading at hour H after 1 March 2008 00:00, in hundredths of m3.
std::int32_t reading(int hour) { return 100000 + 250 * hour + (hour % 5) * 3; }

// Cell k holds the reading at the end of hour k, hence the + 1: cell 0 of day 1 is the reading at
// 01:00, and cell 23 is the one at 00:00 of the next day. A midnight row therefore depends on the
// block of the day before.
day_block day_of(int day) {
    const int first_hour = (day - 1) * 24;
    return make_day_block(2008, 3, day, [=](int k) { return reading(first_hour + k + 1); });
}

class ReportTable : public ::testing::Test {
protected:
    ReportTable() {
        std::vector<day_block> days{day_of(4), day_of(2), day_of(1), day_of(2)}; // 3rd missing, 2nd twice
        days[2].cells[4].flags = S5_CELL_PART_POWERED;
        days[2].cells[5].flags = S5_CELL_PART_SENSORS;
        days[2].cells[6].flags = S5_CELL_PART_POWERED | S5_CELL_PART_SENSORS;
        archive = tarchive_g3(make_descriptors(0, 4, 0), {}, days, {});
        request.kind = archive_kind::hour;
        request.period = period(1, 0, 4, 23);
        // Raw readings are whole hundredths, so two decimals turn 100253 into 1002.53.
        request.scale = 2;
        // The request keeps a pointer, so the texts must live as long as it is used. ru is
        // declared before the request and is already built when this body runs.
        request.texts = &ru;
    }
    // day_period supplies the year and month for both ends; the hours and the last day are then
    // overwritten. With end_minute 0 the period ends exactly on an hour.
    static report_period period(int d1, int h1, int d2, int h2) {
        report_period p = day_period(2008, 3, d1);
        p.start_hour = static_cast<std::uint8_t>(h1);
        p.end_day = static_cast<std::uint8_t>(d2);
        p.end_hour = static_cast<std::uint8_t>(h2);
        p.end_minute = 0;
        return p;
    }
    // The value passes through float because the table's values are floats; formatting the double
    // directly could round differently.
    static std::string value_text(int hour) {
        return fixed_point_text(static_cast<float>(reading(hour) / 100.0), 2);
    }
    builtin_texts ru{language::russian};
    builtin_texts en{language::english};
    tarchive_g3 archive;
    table_request request;
};

TEST_F(ReportTable, RowsFollowTheReadingsAcrossGapsAndDuplicates) {
    const report_table t = build_table(archive, request);
    // The period spans 96 hours, but the missing day gives no rows, not even for 3 March 00:00,
    // whose reading is stored in the last cell of day 2.
    ASSERT_EQ(t.rows.size(), 72u); // days 1, 2 and 4, the duplicate day once
    ASSERT_EQ(t.grid.size(), 73u);
    EXPECT_EQ(t.grid[0], (std::vector<std::string>{"Дата, время", "V общий, м3", "Гистограмма расхода",
                                                   "Примечания"}));
    // The first hour has no reading (it would be the day before's last cell).
    EXPECT_EQ(t.grid[1], (std::vector<std::string>{"01.03.2008, 00", "-", "", "Нет данных"}));
    // A row without a reading is marked by the value -1 and the flags 255, which the grid shows as
    // a dash and the no-data note.
    EXPECT_EQ(t.rows[0].v, -1.0f);
    EXPECT_EQ(t.rows[0].flags, 255);
    // The first reading has no previous one: its increment is 0.
    EXPECT_EQ(t.grid[2][1], value_text(1));
    EXPECT_EQ(t.rows[1].dv, 0.0f);
    EXPECT_EQ(t.grid[2][2], "");
    // Notes come from the flags of the next reading.
    EXPECT_EQ(t.grid[5][3], "0");
    EXPECT_EQ(t.grid[6][3], "1");
    EXPECT_EQ(t.grid[7][3], "0; 1");
    EXPECT_EQ(t.grid[8][3], "");
    // Independently computed increments for every row with a reading.
    for (std::size_t i = 2; i < 48; ++i) {
        const int hour = static_cast<int>(i);
        const double expected = (reading(hour) - reading(hour - 1)) / 100.0;
        // Readings above 1024 held as floats are about 0.0001 apart, so a difference of two of
        // them needs this tolerance.
        EXPECT_NEAR(t.rows[i].dv, expected, 1e-3) << hour;
        EXPECT_EQ(t.grid[i + 1][0], "0" + std::to_string(1 + hour / 24) + ".03.2008, " +
                                        (hour % 24 < 10 ? "0" : "") + std::to_string(hour % 24));
        EXPECT_EQ(t.grid[i + 1][1], value_text(hour));
        // The longest bar is 50 characters and belongs to the largest increment. The smaller
        // increment gives 50 * 2.38 / 2.53 = 47.04, rounded to 47.
        const std::size_t hashes = expected > 2.5 ? 50 : 47; // 2.53 is the largest, 2.38 the other
        EXPECT_EQ(t.grid[i + 1][2], std::string(hashes, '#')) << hour;
    }
    // Day 4 starts after a gap: no reading at 00:00, then an increment of 0.
    EXPECT_EQ(t.grid[49], (std::vector<std::string>{"04.03.2008, 00", "-", "", "Нет данных"}));
    EXPECT_EQ(t.rows[49].dv, 0.0f);
    // Row 49 is 4 March 01:00, which is hour 3 * 24 + 1 = 73.
    EXPECT_EQ(t.grid[50][1], value_text(73));
    // Totals: first and last readings of the period.
    EXPECT_EQ(t.totals.first_value, static_cast<float>(reading(1) / 100.0));
    // The totals start at 01:00, the first hour that has a reading, not at the start of the
    // period.
    EXPECT_DOUBLE_EQ(t.totals.first_time, *encode_date(2008, 3, 1) + 1.0 / 24);
    EXPECT_EQ(t.totals.last_value, static_cast<float>(reading(95) / 100.0));
    EXPECT_FALSE(t.truncated);
}

TEST_F(ReportTable, PeriodEndingInsideABlockIncludesTheEndInstant) {
    request.period = period(1, 3, 2, 5);
    request.options = {v_column_mode::delta, true, 0};
    const report_table t = build_table(archive, request);
    // Hours 03 to 23 give 21 rows and 00 to 05 give 6 more.
    ASSERT_EQ(t.rows.size(), 27u); // 1.03 03:00 .. 2.03 05:00
    EXPECT_EQ(t.grid[0], (std::vector<std::string>{"Дата, время", "V прирост, м3", "Расход, м3/час",
                                                   "Примечания"}));
    EXPECT_EQ(t.grid[1][0], "01.03.2008, 03");
    EXPECT_EQ(t.grid.back()[0], "02.03.2008, 05");
    // The reading at 02:00 lies before the period but still serves as the previous one: 1007.59 -
    // 1005.06 = 2.53.
    EXPECT_EQ(t.grid[1][1], "2.53");
    EXPECT_EQ(t.grid[1][2], "2.53"); // hour archive: the increment is the hourly consumption
    EXPECT_EQ(t.totals.first_value, static_cast<float>(reading(3) / 100.0));
    EXPECT_EQ(t.totals.last_value, static_cast<float>(reading(29) / 100.0));
}

TEST_F(ReportTable, HeadingsFollowLanguageUnitsAndOptions) {
    struct {
        language lang;
        bool tons;
        archive_kind kind;
        table_options options;
        std::vector<std::string> headings;
    } cases[] = {
        {language::english, false, archive_kind::minute, {v_column_mode::abs, true, 10},
         {"Date, time", "V total, m3", "Consumption, m3/hour", "Volume-flow histogramm", "Notes"}},
        {language::english, true, archive_kind::day, {v_column_mode::delta, true, 0},
         {"Date", "M delta, tons", "Consumption, ton/hour", "Notes"}},
        {language::russian, true, archive_kind::hour, {v_column_mode::abs, false, 0},
         {"Дата, время", "M общая, тонн", "Примечания"}},
        {language::russian, true, archive_kind::day, {v_column_mode::none, true, 3},
         {"Дата", "Расход, тонн/час", "Гистограмма расхода", "Примечания"}},
        {language::russian, false, archive_kind::hour, {v_column_mode::delta, false, 0},
         {"Дата, время", "V прирост, м3", "Примечания"}},
    };
    for (const auto& c : cases) {
        const builtin_texts texts(c.lang);
        // The unit is a property of the archive's descriptors, not of the request. The archive has
        // no blocks, so the headings are tested without data.
        const tarchive_g3 a(make_descriptors(0, 0, 0, c.tons), {}, {}, {});
        // texts ends with this pass of the loop while the request lives on, so the pointer is set
        // anew before each build_table call.
        request.texts = &texts;
        request.kind = c.kind;
        request.options = c.options;
        const report_table t = build_table(a, request);
        EXPECT_EQ(t.grid[0], c.headings);
        ASSERT_EQ(t.grid.size(), 2u); // no data: one empty row
        // The empty row has as many cells as there are headings, which keeps the grid rectangular.
        EXPECT_EQ(t.grid[1], std::vector<std::string>(c.headings.size()));
    }
}

TEST_F(ReportTable, ConsumptionPerHourOfEachKind) {
    // Minute archive: 2 units a minute is 120 per hour.
    std::vector<hour_block> hours{make_hour_block(2008, 3, 1, 10, [](int k) { return 1000 + 2 * (k + 1); })};
    // Day archive: 48 units a day is 2 per hour.
    std::vector<month_block> months{make_month_block(2008, 3, [](int k) { return 5000 + 48 * (k + 1); })};
    // Consumption is the increment brought to one hour: times 60 for minutes, divided by 24 for
    // days.
    const tarchive_g3 a(make_descriptors(1, 0, 1), months, {}, hours);
    request.options = {v_column_mode::none, true, 0};
    request.scale = 0;
    request.kind = archive_kind::minute;
    request.period = day_period(2008, 3, 1);
    report_table t = build_table(a, request);
    ASSERT_EQ(t.rows.size(), 60u);
    EXPECT_EQ(t.grid[3], (std::vector<std::string>{"01.03.2008, 10:02", "120.00", ""}));
    request.kind = archive_kind::day;
    request.period = month_period(2008, 3);
    request.date_pattern = "yyyy-MM-dd";
    t = build_table(a, request);
    ASSERT_EQ(t.rows.size(), 31u);
    // The day archive prints the date alone, in the pattern of the request.
    EXPECT_EQ(t.grid[3], (std::vector<std::string>{"2008-03-03", "2.00", ""}));
}

TEST_F(ReportTable, HistogramRoundsHalvesToEven) {
    // Increments 4, 2, 1, 0 (scale 0): with width 5 they scale to 5, 2.5, 1.25, 0.
    std::vector<day_block> days{make_day_block(2008, 3, 1, [](int k) {
        static constexpr int r[] = {0, 4, 6, 7, 7};
        // The array has five entries; later cells repeat 7, so their increments are 0 and do not
        // change the scale.
        return k < 5 ? r[k] : 7;
    })};
    const tarchive_g3 a(make_descriptors(0, 1, 0), {}, days, {});
    request.scale = 0;
    request.period = day_period(2008, 3, 1);
    // Without the value and consumption columns, the histogram is column 1.
    request.options = {v_column_mode::none, false, 5};
    report_table t = build_table(a, request);
    EXPECT_EQ(t.grid[2][1], "");       // first reading: increment 0
    EXPECT_EQ(t.grid[3][1], "#####");  // 4 of 4
    EXPECT_EQ(t.grid[4][1], "##");     // 2.5 -> 2
    EXPECT_EQ(t.grid[5][1], "#");      // 1.25 -> 1
    EXPECT_EQ(t.grid[6][1], "");
    // Together with 2.5 -> 2 above, this tells rounding to even from rounding halves up, which
    // would give 3 there, and from cutting, which would give 1 here.
    request.options.histogram_width = 3; // 2 of 4 gives 1.5 -> 2
    t = build_table(a, request);
    EXPECT_EQ(t.grid[4][1], "##");
}

TEST_F(ReportTable, StopsAtTheRowLimitAndSaysSo) {
    std::vector<hour_block> hours;
    // 340 hours of 60 minutes offer 20400 readings, enough to pass max_table_rows. They fill 1
    // March to 15 March 03:59.
    for (int h = 0; h < 340; ++h)
        hours.push_back(make_hour_block(2008, 3, 1 + h / 24, h % 24, [=](int k) { return h * 60 + k; }));
    const tarchive_g3 a(make_descriptors(0, 0, 340), {}, {}, hours);
    request.kind = archive_kind::minute;
    request.period = month_period(2008, 3);
    std::size_t calls = 0;
    // The lambda refers to the local counter but is stored in the fixture, so it must not be
    // called after this test body ends.
    request.progress = [&](std::size_t, std::size_t n) {
        ++calls;
        EXPECT_EQ(n, 340u);
    };
    const report_table t = build_table(a, request);
    EXPECT_TRUE(t.truncated);
    EXPECT_EQ(t.rows.size(), max_table_rows);
    // The heading line does not count towards the limit.
    EXPECT_EQ(t.grid.size(), max_table_rows + 1);
    EXPECT_GT(calls, 300u);
}

TEST(TextReport, FramesTheGridByCharacterWidths) {
    const text_grid grid{{"Дата", "V общий, м3", "Примечания"}, {"01.03.2008", "12.50", ""}, {"x", "-", "Нет данных"}};
    // Widths count characters, not bytes: "Дата" has 4 letters but takes 8 bytes in UTF-8, and
    // counting bytes would shift the borders.
    EXPECT_EQ(text_report_lines({"head"}, grid, {"foot", ""}),
              (std::vector<std::string>{"head",
                                        "|-----------|------------|-----------|",
                                        "|Дата       |V общий, м3 |Примечания |",
                                        "|-----------|------------|-----------|",
                                        "|01.03.2008 |12.50       |           |",
                                        "|x          |-           |Нет данных |",
                                        "|-----------|------------|-----------|",
                                        "foot", ""}));
    EXPECT_EQ(framed_table_lines({{"Date", "Notes"}, {"", ""}}),
              (std::vector<std::string>{"|-----|------|", "|Date |Notes |", "|-----|------|",
                                        "|     |      |", "|-----|------|"}));
}

TEST(TextReport, DefaultExtensionOnlyWithoutAnyDot) {
    EXPECT_EQ(with_default_extension("/tmp/report", ".txt"), "/tmp/report.txt");
    // A dot in a directory name also counts, so no extension is added here.
    EXPECT_EQ(with_default_extension("/tmp/my.dir/report", ".txt"), "/tmp/my.dir/report");
    EXPECT_EQ(with_default_extension("r.csv", ".txt"), "r.csv");
    // The name and extension would make 304 characters; the result is cut to 255.
    EXPECT_EQ(with_default_extension(std::string(300, 'a'), ".txt").size(), 255u);
}

} // namespace
} // namespace tavlar
