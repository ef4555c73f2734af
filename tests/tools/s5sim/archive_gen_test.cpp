// The image generator makes what a working meter would hold: gaps, partial
// intervals, wrapped rings, erased flash where nothing was written yet.
#include "archive_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

using s5sim::gen_options;
using s5sim::image_model;

// Every stored record of an archive in time order (periods sorted by start).
std::vector<s5sim::interval_record> records_in_time_order(const s5sim::archive& a) {
    // Pointers into the archive avoid copying the periods; they are valid while the caller's
    // archive lives. Empty header slots are skipped.
    std::vector<const s5sim::period*> periods;
    for (const auto& h : a.headers)
        if (h)
            periods.push_back(&*h);
    // Tuples compare field by field, so year decides before month, month before day, day before
    // hour.
    auto key = [](const s5sim::period* p) {
        const auto& t = p->start;
        return std::tuple(t.year, t.month, t.day, t.hour);
    };
    // Slot order is not time order once a ring has wrapped, hence the sort. Within a period the
    // records already follow time.
    std::sort(periods.begin(), periods.end(), [&](auto* x, auto* y) { return key(x) < key(y); });
    std::vector<s5sim::interval_record> out;
    for (const auto* p : periods)
        for (const auto& r : p->records)
            if (r)
                out.push_back(*r);
    return out;
}

TEST(ArchiveGen, ArchivesShowAConsumptionProfileWithGaps) {
    gen_options o;
    o.full = true;
    const image_model m = s5sim::make_model(o);
    for (const s5sim::archive* a : {&m.day, &m.hour, &m.minute}) {
        const auto records = records_in_time_order(*a);
        ASSERT_FALSE(records.empty());
        // Indexing the map creates a zero for flags that never occurred, so the sums below need no
        // lookup check.
        std::map<uint8_t, int> flags;
        for (std::size_t i = 0; i < records.size(); ++i) {
            ++flags[records[i].flags];
            if (i > 0) {
                // Equal neighbours are allowed, since an interval may pass without consumption.
                EXPECT_GE(records[i].counter, records[i - 1].counter) << "counters only grow";
            }
        }
        EXPECT_GT(flags[0], 0) << "ordinary intervals";
        // Flag value 0x03 combines 0x01 and 0x02, so it counts both here and among the
        // disconnections below.
        EXPECT_GT(flags[0x80] + flags[0x01] + flags[0x03], 0) << "outages";
        EXPECT_GT(flags[0x02] + flags[0x03], 0) << "sensor disconnections";
        // The device total is the counter's latest state, so no archive may end above it.
        EXPECT_LE(records.back().counter, m.device.total_volume);
    }
    EXPECT_GT(m.device.total_volume, records_in_time_order(m.day).front().counter);
}

TEST(ArchiveGen, EventRingWrapsAndKeepsTimeSetPairs) {
    const image_model m = s5sim::make_model(gen_options{});
    std::map<uint8_t, int> kinds;
    for (int r = 0; r < s5sim::kEventSlots; ++r) {
        const auto& e = m.events[std::size_t(r)];
        ASSERT_TRUE(e) << "a year of outages fills the ring";
        ++kinds[e->kind];
        // An event of kind 4 must be followed by one of kind 5. The remainder makes slot 0 the
        // neighbour of the last slot, so a pair may lie across the ring's end.
        if (e->kind == 4) {
            const auto& next = m.events[std::size_t((r + 1) % s5sim::kEventSlots)];
            ASSERT_TRUE(next);
            EXPECT_EQ(next->kind, 5);
        }
    }
    for (uint8_t k = 0; k <= 5; ++k)
        EXPECT_GT(kinds[k], 0) << "kind " << int(k);
    EXPECT_NE(m.event_position, 0) << "the oldest event is not at slot 0 after wrapping";
}

TEST(ArchiveGen, UnwrittenPlacesStayErased) {
    gen_options o;
    // Every expectation below depends on this moment, 20 February 2009, 10:15.
    o.now = {2009, 2, 20, 10, 15};
    o.full = true;
    const image_model m = s5sim::make_model(o);
    for (const auto& h : m.day.headers) {
        ASSERT_TRUE(h);
        if (h->start.year == 2009 && h->start.month == 2) {
            // Records of a month are indexed by day minus one, so index 18 is the 19th, the last
            // finished day.
            EXPECT_TRUE(h->records[18]) << "19 February is over";
            EXPECT_FALSE(h->records[19]) << "20 February has not ended";
        }
        // Index 30 is the 31st, which neither February nor April has; its place must stay empty.
        if (h->start.month == 2 || h->start.month == 4) {
            EXPECT_FALSE(h->records[30]);
        }
        if (h->start.year == 2008 && h->start.month == 2) {
            // Index 28 is 29 February.
            EXPECT_TRUE(h->records[28]) << "2008 is a leap year";
        }
    }
    bool current_hour_seen = false;
    for (const auto& h : m.minute.headers) {
        if (h && h->start.hour == 10 && h->start.day == 20 && h->start.month == 2) {
            current_hour_seen = true;
            // Minute 14 ended at 10:15 and is stored; minute 15 has just begun and must still be
            // empty.
            EXPECT_TRUE(h->records[14]);
            EXPECT_FALSE(h->records[15]);
        }
    }
    // Without this the checks in the loop would pass unnoticed if no period matched the current
    // hour.
    EXPECT_TRUE(current_hour_seen);

    o.full = false;
    o.seed = 2; // a meter that has not filled its tables yet
    const image_model young = s5sim::make_model(o);
    EXPECT_TRUE(young.day.headers.front());
    EXPECT_FALSE(young.day.headers.back());
}

TEST(ArchiveGen, RefusesArchivesThatDoNotFitAndRendersDeterministically) {
    gen_options o;
    o.months = 100;
    o.days = 100;
    o.hours = 10;
    EXPECT_THROW(s5sim::make_model(o), std::invalid_argument);
    o.memory_code = 5;
    EXPECT_THROW(s5sim::make_model(o), std::invalid_argument);

    gen_options a;
    a.memory_code = 3;
    a.service_area = false;
    const auto image = s5sim::render(s5sim::make_model(a));
    // The model is built anew for each side, so generation and rendering must both give the same
    // bytes for the same options.
    EXPECT_EQ(image, s5sim::render(s5sim::make_model(a)));
    // The image is 3072 blocks of 36 bytes, 110592 in all.
    ASSERT_EQ(image.size(), 3072u * 36);
    EXPECT_EQ(image[0], 71);
    EXPECT_EQ(image[1], 2);
    EXPECT_EQ(image[2], 0);
    // Only the seed changes, so a difference must come from the generated data.
    a.seed = 99;
    EXPECT_NE(image, s5sim::render(s5sim::make_model(a)));
}

} // namespace
