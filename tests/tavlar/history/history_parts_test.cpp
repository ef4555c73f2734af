// The history's pure parts: instants and periods, gaps, image digests, the
// JSON of a reading.
#include "date_time.h"
#include "history_gaps.h"
#include "history_time.h"
#include "image_digest.h"
#include "period_cells.h"
#include "reading_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlar::history {
namespace {

// Minute count of a calendar time. The date must exist, because the result of encode_date is
// dereferenced without a check.
std::int64_t at(int y, int mo, int d, int h = 0, int mi = 0) { return minute_of(*encode_date(y, mo, d) + safe_time(h, mi, 0)); }

TEST(HistoryTime, ReadingsBelongToThePeriodTheyClose) {
    struct {
        archive_kind kind;
        std::int64_t reading, start;
        int cell;
    } cases[] = {
        // The reading at a full hour closes the last minute of the hour before.
        {archive_kind::minute, at(2008, 12, 15, 13, 0), at(2008, 12, 15, 12), 59},
        {archive_kind::minute, at(2008, 12, 15, 13, 1), at(2008, 12, 15, 13), 0},
        // Midnight closes hour 23 of the day before.
        {archive_kind::hour, at(2008, 3, 1), at(2008, 2, 29), 23},
        {archive_kind::hour, at(2008, 3, 1, 1), at(2008, 3, 1), 0},
        // The 1st of a month closes the last day of the month before.
        {archive_kind::day, at(2009, 1, 1), at(2008, 12, 1), 30},
        {archive_kind::day, at(2008, 3, 1), at(2008, 2, 1), 28},
        {archive_kind::day, at(2008, 2, 2), at(2008, 2, 1), 0},
    };
    for (const auto& c : cases) {
        // The computed start goes on into cell_index, so the two functions are checked as a pair.
        // For the minute reading of 13:00 the start is 12:00 and the cell is 59, the last of the
        // hour. Comparing texts makes a failure print dates rather than minute counts.
        const std::int64_t start = period_start_of_reading(c.kind, c.reading);
        EXPECT_EQ(minute_text(start), minute_text(c.start)) << minute_text(c.reading);
        EXPECT_EQ(cell_index(c.kind, start, c.reading), c.cell) << minute_text(c.reading);
    }
    // In the calendar 2100 is not a leap year, so 29 days from 1 February end on 2 March and not
    // on 1 March.
    EXPECT_EQ(period_end(archive_kind::day, at(2100, 2, 1)), at(2100, 3, 2)); // the meter's 29-day February
    EXPECT_EQ(day_count_of(at(2008, 12, 15, 13, 27)), *encode_date(2008, 12, 15) + safe_time(13, 27, 0));
    EXPECT_EQ(minute_text(at(1972, 1, 1)), "1972-01-01 00:00");
}

TEST(HistoryGaps, NeverReadAndNoDataIntervals) {
    // Instants are counted in minutes, so an hour is 60.
    const std::int64_t h = 60, t0 = at(2008, 12, 1);
    // Builds readings from pairs of an hour offset from t0 and a flag byte.
    auto marks = [&](std::vector<std::pair<int, std::uint8_t>> hours) {
        std::vector<reading_mark> out;
        for (auto [hour, flags] : hours) out.push_back({t0 + hour * h, flags});
        return out;
    };
    // A gap runs from the instant before its first missing reading to its last one: with hours 2
    // and 3 missing it goes from hour 1 to hour 3 and has 2 units. Flags 0x80 and 0x81 make a
    // stored reading count as no data, 1 and 2 do not. Gaps of different reasons stay separate
    // even when they touch. Both ends of the range belong to it, so t0 to t0 + 2h with nothing
    // stored lacks 3 readings and its gap begins at t0 - h.
    struct {
        const char* name;
        std::int64_t first, last;
        std::vector<reading_mark> readings;
        std::vector<gap> expected;
    } cases[] = {
        {"complete", t0 + h, t0 + 4 * h, marks({{1, 0}, {2, 1}, {3, 2}, {4, 0}}), {}},
        {"hole and no data side by side", t0 + h, t0 + 7 * h, marks({{1, 0}, {4, 0x80}, {5, 0x81}, {7, 0}}),
         {{t0 + h, t0 + 3 * h, 2, gap_reason::never_read}, {t0 + 3 * h, t0 + 5 * h, 2, gap_reason::no_data},
          {t0 + 5 * h, t0 + 6 * h, 1, gap_reason::never_read}}},
        {"range off the grid and beyond the readings", t0 + 30, t0 + 3 * h + 30, marks({{1, 0}}),
         {{t0 + h, t0 + 3 * h, 2, gap_reason::never_read}}},
        {"nothing stored", t0, t0 + 2 * h, {}, {{t0 - h, t0 + 2 * h, 3, gap_reason::never_read}}},
    };
    for (const auto& c : cases) {
        const std::vector<gap> got = find_gaps(archive_kind::hour, c.first, c.last, c.readings);
        // Must stop the test on a difference, since the loop uses one index for both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].from, c.expected[i].from) << c.name << " " << i;
            EXPECT_EQ(got[i].to, c.expected[i].to) << c.name << " " << i;
            EXPECT_EQ(got[i].units, c.expected[i].units) << c.name << " " << i;
            EXPECT_EQ(got[i].reason, c.expected[i].reason) << c.name << " " << i;
        }
    }
    // Day archive: every midnight is a reading instant.
    const auto days = find_gaps(archive_kind::day, at(2008, 2, 27), at(2008, 3, 2), {{at(2008, 2, 28), 0}, {at(2008, 3, 2), 0}});
    // The range asks for the readings of 27, 28 and 29 February and of 1 and 2 March. Those of 28
    // February and 2 March are there, which leaves one missing before them and two between.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].units, 1);
    EXPECT_EQ(minute_text(days[1].from), "2008-02-28 00:00");
    EXPECT_EQ(days[1].units, 2); // 29 February and 1 March
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(ImageDigest, Sha256OfKnownMessages) {
    EXPECT_EQ(sha256_hex(bytes_of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first padding block.
    EXPECT_EQ(sha256_hex(bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes are exactly 15625 blocks of 64, so the padding takes a block of its own.
    EXPECT_EQ(sha256_hex(std::vector<std::uint8_t>(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(ImageDigest, ArchiveFileAndRawImageGiveTheSameBlocks) {
    // The image is 1088 blocks of 36 bytes. The pattern differs from one block to the next, so a
    // part cut one block off would give another digest.
    std::vector<std::uint8_t> raw(1088 * 36);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i * 7);
    // An archive file is one block of 36 bytes that begins with the signature, followed by the
    // image.
    std::vector<std::uint8_t> file(36, 0);
    const std::uint8_t signature[] = {44, 155, 0, 19, 16, 90, 13};
    std::copy(std::begin(signature), std::end(signature), file.begin());
    file.insert(file.end(), raw.begin(), raw.end());
    std::vector<std::uint8_t> with_trailer = file;
    // The third form adds a trailer of 32 blocks after the image.
    with_trailer.resize(file.size() + 32 * 36, 0);

    for (const auto* bytes : {&raw, &file, &with_trailer}) {
        const auto part = image_part(*bytes);
        ASSERT_TRUE(part) << bytes->size();
        EXPECT_EQ(sha256_hex(*part), sha256_hex(raw)) << bytes->size();
    }
    // The length decides here: an image one block short is refused, and so is a file with a single
    // block after the image, which is neither the plain form nor the one with the trailer.
    const std::vector<std::uint8_t> odd(raw.begin(), raw.end() - 36);
    EXPECT_FALSE(image_part(odd));
    file.resize(file.size() + 36);
    EXPECT_FALSE(image_part(file));
}

TEST(PeriodCells, ReadingsGroupIntoTheirPeriodsAndPackBothWays) {
    // The readings of 10:59 and 11:00 close minutes of the hour from 10:00, that of 11:01 one from 11:00.
    period_collector minutes(archive_kind::minute);
    // Offsets 59 and 60 fill cells 58 and 59 of the first hour, and 61 fills cell 0 of the next.
    // The counter equals the offset, so each check shows which reading landed in the cell.
    for (int m : {59, 60, 61}) minutes.add(at(2009, 3, 1, 10, 0) + m, arc_cell{m, 7, std::uint8_t(m == 61 ? 0x80 : 0), 1});
    ASSERT_EQ(minutes.periods().size(), 2u);
    EXPECT_EQ(minutes.periods()[0].start, at(2009, 3, 1, 10, 0));
    EXPECT_EQ(minutes.periods()[0].cells[57].present, 0);
    EXPECT_EQ(minutes.periods()[0].cells[58].counter, 59);
    EXPECT_EQ(minutes.periods()[0].cells[59].counter, 60);
    EXPECT_EQ(minutes.periods()[1].start, at(2009, 3, 1, 11, 0));
    EXPECT_EQ(minutes.periods()[1].cells[0].flags, 0x80);
    EXPECT_EQ(minutes.periods()[1].cells[1].present, 0);

    period_collector days(archive_kind::day);
    // The reading of 31 March closes 30 March and goes to cell 29, and that of 1 April closes the
    // month in cell 30. A negative counter with the other fields at their highest values tests the
    // packing below.
    days.add(at(2009, 3, 31), arc_cell{-2, 0xFFFF, 0xFF, 1});
    days.add(at(2009, 4, 1), arc_cell{3, 0, 0, 1});
    ASSERT_EQ(days.periods().size(), 1u);
    EXPECT_EQ(days.periods()[0].start, at(2009, 3, 1));
    EXPECT_EQ(days.periods()[0].cells[30].counter, 3);

    // A view of the collector's own cells, limited to the 31 days of March.
    const std::span<const arc_cell> cells(days.periods()[0].cells.data(), 31);
    const std::string packed = pack_cells(cells);
    // The target has as many cells as were packed, and the cells without a reading must come back
    // as absent too.
    std::array<arc_cell, 31> back{};
    ASSERT_TRUE(unpack_cells(packed, back));
    for (std::size_t k = 0; k < back.size(); ++k) {
        EXPECT_EQ(back[k].counter, cells[k].counter) << k;
        EXPECT_EQ(back[k].value, cells[k].value) << k;
        EXPECT_EQ(back[k].flags, cells[k].flags) << k;
        EXPECT_EQ(back[k].present, cells[k].present) << k;
    }
    // One text is a character short; the other has the right length but begins with a character
    // the packed form does not accept.
    EXPECT_FALSE(unpack_cells(packed.substr(1), back));
    EXPECT_FALSE(unpack_cells("g" + packed.substr(1), back));
}

TEST(ReadingJson, FieldsInTheirOrderWithTheValueToTheThousandth) {
    // The first value loses its binary rounding noise. The second lies just under half a
    // thousandth and becomes 0.0, and its flags 0x81 are written as the decimal 129.
    struct {
        stored_reading reading;
        const char* json;
    } cases[] = {
        {{at(2008, 10, 2), 103040, 7, 0, 103.04000000000001, "m3", 3},
         R"({"time":"2008-10-02T00:00","reading":103040,"flags":0,"value":103.04,"unit":"m3"})"},
        {{at(2009, 3, 1, 23, 59), -5, 0, 0x81, 0.0004999, "t", 1},
         R"({"time":"2009-03-01T23:59","reading":-5,"flags":129,"value":0.0,"unit":"t"})"},
    };
    // Comparing the written text rather than parsed objects makes the order of the fields count.
    for (const auto& c : cases) EXPECT_EQ(reading_json(c.reading).dump(), c.json);
}

} // namespace
} // namespace tavlar::history
