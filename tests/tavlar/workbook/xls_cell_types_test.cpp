// Which report texts the Office Open XML workbooks hold as numbers, and the
// formats that show numbers and dates as the text report does.
#include "xls_cell_types.h"

#include "date_time.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

TEST(XlsCellTypes, PlainDecimalsAreNumbersWithTheirDecimals) {
    const struct {
        const char* text;
        bool number;
        double value;
        const char* format;
    } cases[] = {{"122.40", true, 122.4, "0.00"},   {"-3", true, -3.0, "0"},       {"0.00012", true, 0.00012, "0.00000"},
                 {"-", false, 0, ""},               {"", false, 0, ""},            {"1 200", false, 0, ""},
                 {"1e3", false, 0, ""},             {"12.", false, 0, ""},         {".5", false, 0, ""},
                 {"--1", false, 0, ""},             {"#####", false, 0, ""},       {"1.5 m3", false, 0, ""}};
    for (const auto& c : cases) {
        const auto n = number_of_text(c.text);
        ASSERT_EQ(n.has_value(), c.number) << c.text;
        if (!n) continue;
        EXPECT_DOUBLE_EQ(n->value, c.value) << c.text;
        EXPECT_EQ(n->number_format, c.format) << c.text;
    }
}

TEST(XlsCellTypes, DatePatternsBecomeSpreadsheetFormats) {
    EXPECT_EQ(spreadsheet_date_format("dd.MM.yyyy"), "dd\".\"mm\".\"yyyy");
    EXPECT_EQ(spreadsheet_date_format("M/d/yy"), "m\"/\"d\"/\"yy");
    // Runs that are no field stay literal text, as format_date writes them; a quote is escaped.
    EXPECT_EQ(spreadsheet_date_format("yyy-MMM \"d\""), "\"yyy-MMM \"\\\"d\\\"");
    EXPECT_EQ(table_date_format("dd.MM.yyyy", archive_kind::day), "dd\".\"mm\".\"yyyy");
    EXPECT_EQ(table_date_format("dd.MM.yyyy", archive_kind::hour), "dd\".\"mm\".\"yyyy\", \"hh");
    EXPECT_EQ(table_date_format("dd.MM.yyyy", archive_kind::minute), "dd\".\"mm\".\"yyyy\", \"hh\":\"mm");
    EXPECT_EQ(event_time_format("dd.MM.yyyy"), "dd\".\"mm\".\"yyyy\", \"h\":\"mm");
}

TEST(XlsCellTypes, InstantsAreCutToTheMinuteTheyShow) {
    const double minute = *encode_date(2008, 3, 5) + *encode_time(10, 59, 0);
    EXPECT_DOUBLE_EQ(shown_minute(minute + 59.0 / 86400.0), minute);
    EXPECT_DOUBLE_EQ(shown_minute(minute), minute);
}

} // namespace
} // namespace tavlar
