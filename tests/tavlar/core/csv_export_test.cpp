/*
 * Builds a minute table from one hand-made hour block and checks the CSV lines made from it,
 * including the column names for both units.
 */
#include "block_fixture.h"
#include "csv_export.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

using namespace tavlar::test;

TEST(CsvExport, OneLinePerRowWithEmptyFieldsForMissingReadings) {
    // Minute archive, readings in litres (scale 3), 2 litres a minute.
    std::vector<hour_block> hours{make_hour_block(2008, 3, 1, 10, [](int k) { return 1000 + 2 * (k + 1); })};
    // Cell 2 is the reading of 10:03, but its flags are expected in the notes of the 10:02 row,
    // the instant at which that minute begins.
    hours[0].cells[2].flags = S5_CELL_PART_POWERED | S5_CELL_PART_SENSORS;
    const tarchive_g3 a(make_descriptors(0, 0, 1), {}, {}, hours);
    const builtin_texts en(language::english);
    table_request r;
    r.kind = archive_kind::minute;
    r.period = day_period(2008, 3, 1);
    r.scale = 3;
    r.texts = &en;
    const std::vector<std::string> lines = table_csv_lines(build_table(a, r), r.kind, false);
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[0], "time,reading_m3,increment_m3,consumption_m3_per_hour,notes");
    // The 10:00 reading would be the last cell of a 9 o'clock block, which doesn't exist.
    EXPECT_EQ(lines[1], "2008-03-01T10:00,,,,No data");
    // The first reading has no predecessor, so its increment is 0.
    EXPECT_EQ(lines[2], "2008-03-01T10:01,1.002,0.000,0.000,");
    // 0.002 in one minute is 0.120 an hour.
    EXPECT_EQ(lines[3], "2008-03-01T10:02,1.004,0.002,0.120,\"0; 1\"");
    EXPECT_EQ(lines[60], "2008-03-01T10:59,1.118,0.002,0.120,");
    EXPECT_EQ(table_csv_lines(build_table(a, r), r.kind, true)[0],
              "time,reading_t,increment_t,consumption_t_per_hour,notes");
}

} // namespace
} // namespace tavlar
