/*
 * Checks how the archive model sorts blocks, finds the time range, looks up the cell of an instant
 * and scales readings, all on small hand-built blocks. Two of the tests compare it with a slow,
 * literal reference on pseudo-random blocks; their generators have fixed seeds, so a failure
 * repeats on the next run. Blocks start out valid and are damaged in place before the model is
 * built from them. Counters usually encode block and cell numbers, so a wrong answer shows which
 * cell was picked.
 */
#include "archive_model.h"
#include "block_fixture.h"
#include "date_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tavlar {
namespace {

using namespace tavlar::test;

// The ordering rule written out as the plain insertion sort it describes.
void reference_sort(std::vector<day_block>& a) {
    // True when x may stay behind y. An invalid x is never allowed to, so it travels to the very
    // front; a valid x stops behind an invalid block or one that starts strictly earlier.
    auto goes_after = [](const day_block& x, const day_block& y) {
        return x.valid && (!y.valid || block_start(x) > block_start(y));
    };
    for (std::size_t i = 1; i < a.size(); ++i) {
        // Equal starts swap too, so of two twins the one later in the input ends up first. The
        // input 3, 1a, 1b, invalid becomes invalid, 1b, 1a, 3.
        for (std::size_t j = i; j > 0 && !goes_after(a[j], a[j - 1]); --j) std::swap(a[j], a[j - 1]);
    }
}

TEST(ArchiveModel, SortMatchesTheInsertionRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<day_block> blocks;
        // Gives 0 to 29 blocks, so an empty vector can be sorted as well.
        const int n = static_cast<int>(rng() % 30);
        for (int i = 0; i < n; ++i) {
            // With only five possible days, any round of six or more blocks must contain equal
            // dates, which puts the order of ties to the test.
            day_block b = make_day_block(2008, 3, 1 + static_cast<int>(rng() % 5), [](int) { return 0; });
            b.cells[0].counter = i; // identity
            b.valid = rng() % 4 != 0;
            blocks.push_back(b);
        }
        std::vector<day_block> expected = blocks;
        reference_sort(expected);
        sort_blocks(blocks);
        // The unary plus hands the macro a promoted copy of the field instead of a reference to
        // it. The counters are the input positions, so this compares the whole permutation, not
        // just the dates.
        for (int i = 0; i < n; ++i) ASSERT_EQ(+blocks[i].cells[0].counter, +expected[i].cells[0].counter) << round;
    }
}

// The earliest start comes from the day block and the latest end from the hour block, so the
// expected range is right only if all three kinds are merged.
TEST(ArchiveModel, TimeRangeCoversValidBlocksOfAllKinds) {
    std::vector<month_block> months{make_month_block(2100, 2, [](int) { return 0; })};
    std::vector<day_block> days{make_day_block(2008, 3, 1, [](int) { return 0; })};
    std::vector<hour_block> hours{make_hour_block(2110, 1, 1, 5, [](int) { return 0; })};
    hours.push_back(make_hour_block(1990, 1, 1, 0, [](int) { return 0; }));
    // Were this invalid block counted, the range would start in 1990.
    hours.back().valid = 0;
    const tarchive_g3 a(make_descriptors(1, 1, 2), months, days, hours);
    const time_range r = a.archive_time_range(12345.0);
    EXPECT_EQ(r.first, *encode_date(2008, 3, 1));
    // An hour block ends one hour after its start: hour 5 ends at 6/24 of the day.
    EXPECT_DOUBLE_EQ(r.last, *encode_date(2110, 1, 1) + 6.0 / 24);
    // February 2100 counts 29 days, as the meter counts them.
    EXPECT_EQ(block_end(months[0]), *encode_date(2100, 2, 1) + 29);

    // With no valid block left, the argument of archive_time_range comes back as both ends of the
    // range.
    for (auto& b : days) b.valid = 0;
    for (auto& b : months) b.valid = 0;
    hours.pop_back();
    hours[0].valid = 0;
    const tarchive_g3 empty(make_descriptors(1, 1, 1), months, days, hours);
    const time_range now = empty.archive_time_range(12345.5);
    EXPECT_EQ(now.first, 12345.5);
    EXPECT_EQ(now.last, 12345.5);
}

// Cell k holds the reading at the end of minute k, so its instant is the block's start plus k + 1
// minutes. Thus 11:30 is cell 29 of the 11 o'clock block, counter 2000 + 29.
TEST(ArchiveModel, FindsTheCellOfAnInstant) {
    const double t0 = *encode_date(2008, 3, 1);
    const double u = 1.0 / 1440;
    std::vector<hour_block> hours{
        make_hour_block(2008, 3, 1, 10, [](int k) { return 1000 + k; }),
        make_hour_block(2008, 3, 1, 11, [](int k) { return 2000 + k; }),
        make_hour_block(2008, 3, 1, 13, [](int k) { return 4000 + k; }),
    };
    // Cells 5 and 6 are the readings of 11:06 and 11:07, one spoiled by its flag and the other by
    // its presence mark.
    hours[1].cells[5].flags = S5_CELL_NO_DATA;
    hours[1].cells[6].present = 0;
    const tarchive_g3 a(make_descriptors(0, 0, 3), {}, {}, hours);
    // Sums of fractions like these can differ in the last bits from instants computed another way,
    // so the search can't rely on exact equality.
    auto at = [&](int hour, int minute) { return a.find_cell(archive_kind::minute, t0 + hour / 24.0 + minute * u); };

    EXPECT_EQ(+at(10, 1).counter, 1000);      // first cell: one minute past the hour
    EXPECT_EQ(+at(11, 0).counter, 1059);      // the full hour is the previous block's last cell
    EXPECT_EQ(+at(11, 30).counter, 2029);
    EXPECT_TRUE(is_absent(at(11, 6)));       // no-data flag
    EXPECT_TRUE(is_absent(at(11, 7)));       // damaged record
    EXPECT_TRUE(is_absent(at(13, 0)));       // hour 12 is missing
    EXPECT_EQ(+at(14, 0).counter, 4059);
    EXPECT_TRUE(is_absent(at(10, 0)));       // before the first block
    EXPECT_TRUE(is_absent(a.find_cell(archive_kind::minute, t0 + 10.5 / 24 + u / 2))); // between cells
    // This model has no day blocks, so an hour lookup finds nothing. The counter of -1 and the
    // cleared present mark show that; flags stay 0.
    const arc_cell none = a.find_cell(archive_kind::hour, t0);
    EXPECT_EQ(+none.counter, -1);
    EXPECT_EQ(+none.flags, 0);
    EXPECT_EQ(+none.present, 0);
}

TEST(ArchiveModel, DuplicateBlocksAnswerInSortedOrder) {
    const double t0 = *encode_date(2008, 3, 2);
    std::vector<day_block> days{make_day_block(2008, 3, 2, [](int k) { return 100 + k; }),
                                make_day_block(2008, 3, 2, [](int k) { return 200 + k; })};
    // Cell 3 is the 04:00 reading. The block searched first now lacks it, so the search must go on
    // to its twin and return 100 + 3 = 103 instead of giving up.
    days[1].cells[3].present = 0;
    const tarchive_g3 a(make_descriptors(0, 2, 0), {}, days, {});
    EXPECT_EQ(+a.days()[0].cells[0].counter, 200); // the later one sorts first
    EXPECT_EQ(+a.find_cell(archive_kind::hour, t0 + 1.0 / 24).counter, 200);
    EXPECT_EQ(+a.find_cell(archive_kind::hour, t0 + 4.0 / 24).counter, 103); // falls through
}

// Scan of every block in array order, the search as first described.
arc_cell reference_find(const std::vector<month_block>& blocks, double t) {
    for (const month_block& b : blocks) {
        // The instant of cell 0: a month block's first reading is taken at the end of its first
        // day.
        const double c = block_start(b) + 1.0;
        // The window is one day wider than the cells of the month need. In a 29-day February cell
        // 29, the instant of 2 March, still passes, so with both months present the block that
        // comes first in the array answers.
        if (!b.valid || !(std::fabs(c - t) < days_in_month(b.year, b.month) + 1.0)) continue;
        int best = 0;
        // The strict comparison keeps the lower cell when t lies halfway between two; the
        // tolerance below then rejects it anyway.
        for (int k = 1; k < 31; ++k)
            if (std::fabs(c + k - t) < std::fabs(c + best - t)) best = k;
        const arc_cell& cell = b.cells[best];
        // 1e-6 of a day is under a tenth of a second. A cell that fails here doesn't end the
        // search, since a later block may hold the same instant.
        if (cell.present && !(cell.flags & 0x80) && std::fabs(c + best - t) < 1e-6) return cell;
    }
    return absent_cell;
}

TEST(ArchiveModel, SearchAgreesWithAFullScan) {
    std::mt19937 rng(11);
    std::vector<month_block> months;
    // Forty blocks share at most 36 different months, so duplicates are certain.
    for (int i = 0; i < 40; ++i) {
        const int y = 2007 + static_cast<int>(rng() % 3), m = 1 + static_cast<int>(rng() % 12);
        // Cell numbers stay below 100, so i * 100 + k names one cell of one block.
        month_block b = make_month_block(y, m, [&](int k) { return i * 100 + k; });
        for (auto& c : b.cells) {
            if (rng() % 5 == 0) c.present = 0;
            if (rng() % 7 == 0) c.flags = 0x80;
        }
        b.valid = rng() % 6 != 0;
        months.push_back(b);
    }
    const tarchive_g3 a(make_descriptors(40, 0, 0), months, {}, {});
    const double from = *encode_date(2006, 12, 1);
    // The scan starts a month before the earliest possible block and runs to the end of January
    // 2010, past the last one, so instants outside the archive are covered too.
    for (int d = 0; d < 3 * 366 + 60; ++d) {
        for (double frac : {0.0, 0.5}) {
            // The reference scans the model's own sorted blocks, not the input, because the order
            // decides which duplicate answers.
            const arc_cell want = reference_find(a.months(), from + d + frac);
            const arc_cell got = a.find_cell(archive_kind::day, from + d + frac);
            ASSERT_EQ(+got.counter, +want.counter) << d;
            ASSERT_EQ(+got.present, +want.present) << d;
        }
    }
}

TEST(ArchiveModel, CellValueScalesAndConverts) {
    struct {
        std::int32_t counter;
        bool tons;
        std::uint8_t scale;
        float value;
    } cases[] = {
        {123456, false, 3, 123.456f}, {123456, true, 3, 123.456f}, {123456, true, 10, 123.456f},
        {123456, false, 10, 123456.0f}, {123456, false, 0, 123456.0f}, {123456, false, 11, 123456e-11f},
        {-1, false, 2, -0.01f},
    };
    // Without tons the counter is divided by 10 to the power of the scale, except that 10 leaves
    // it unscaled; 11 divides again, by 10^11. With tons, scales 3 and 10 give the same 123.456.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cell_value(good_cell(c.counter), c.tons, c.scale), c.value) << c.counter;
    EXPECT_LT(cell_value(absent_cell, false, 10), 0.0f);

    archive_descriptors d = make_descriptors(0, 0, 0);
    // 4 is bit 2 alone, the bit that mass_units reports for each kind separately.
    d.hour.units = 4;
    d.day.units = 3; // bits 0..1 are not the tons flag
    const tarchive_g3 a(d, {}, {}, {});
    EXPECT_TRUE(a.mass_units(archive_kind::hour));
    EXPECT_FALSE(a.mass_units(archive_kind::day));
    EXPECT_FALSE(a.mass_units(archive_kind::minute));
}

} // namespace
} // namespace tavlar
