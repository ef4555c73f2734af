#include "archive_events.h"
#include "date_time.h"

#include <gtest/gtest.h>

#include <map>

namespace tavlar {
namespace {

std::uint8_t bcd(int v) { return static_cast<std::uint8_t>(v / 10 * 16 + v % 10); }

// An event record with its check byte.
std::array<std::uint8_t, 8> record(int kind, int y, int mo, int d, int h, int mi) {
    std::array<std::uint8_t, 8> r{static_cast<std::uint8_t>(kind), bcd(mi), bcd(h), bcd(d), bcd(mo),
                                  static_cast<std::uint8_t>(y - 1972), 0, 0};
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) sum += r[i];
    r[7] = static_cast<std::uint8_t>(255 - sum % 256);
    return r;
}

// A ring of 247 records, damaged except where set, read from `position`.
struct ring {
    std::uint8_t position = 0;
    std::map<int, std::array<std::uint8_t, 8>> records;
    int fail_at = -1; // index whose read fails
    event_record_reader reader() const {
        return [this](std::uint16_t index) {
            event_record_read r;
            r.ok = index != fail_at;
            r.position = position;
            const auto it = records.find(index);
            r.valid = it != records.end();
            if (r.valid) r.record = it->second;
            return r;
        };
    }
};

double at(int y, int mo, int d, int h, int mi) { return *encode_date(y, mo, d) + safe_time(h, mi, 0); }

TEST(ArchiveEvents, ReadsTheRingFromItsPosition) {
    ring g;
    g.position = 245;
    g.records[245] = record(0, 2008, 3, 1, 10, 5);  // oldest
    g.records[246] = record(1, 2008, 3, 1, 11, 15);
    g.records[0] = record(4, 2008, 3, 2, 9, 0);     // time set ...
    g.records[1] = record(5, 2008, 3, 2, 12, 30);   // ... with its companion
    g.records[2] = record(9, 2008, 3, 3, 0, 0);     // unknown kind
    g.records[3] = record(2, 2008, 2, 30, 1, 2);    // no such date
    g.records[4] = record(4, 2008, 3, 4, 0, 0);     // time set whose companion is damaged
    g.records[6] = record(4, 2008, 3, 5, 0, 0);     // time set followed by a wrong kind
    g.records[7] = record(3, 2008, 3, 5, 0, 1);
    const events_result r = read_events(g.reader());
    EXPECT_EQ(r.status, events_status::ok);
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_EQ(r.events[0].kind, ns_power_off);
    EXPECT_EQ(r.events[0].time, at(2008, 3, 1, 10, 5));
    EXPECT_EQ(r.events[1].kind, ns_power_on);
    EXPECT_EQ(r.events[2].kind, ns_time_set);
    EXPECT_EQ(r.events[2].time, at(2008, 3, 2, 9, 0));
    EXPECT_EQ(r.events[2].new_time, at(2008, 3, 2, 12, 30));
    EXPECT_EQ(r.events[3].kind, ns_unknown);
    EXPECT_EQ(r.events[4].kind, ns_sensors_off);
    EXPECT_EQ(r.events[4].time, unknown_date() + safe_time(1, 2, 0));
    EXPECT_EQ(r.events[5].kind, ns_sensors_on);
}

TEST(ArchiveEvents, FailuresKeepWhatWasRead) {
    ring g;
    g.position = 255;
    EXPECT_EQ(read_events(g.reader()).status, events_status::bad_position);

    g.position = 0;
    g.fail_at = 0;
    EXPECT_EQ(read_events(g.reader()).status, events_status::driver_error);

    g.records[0] = record(0, 2008, 3, 1, 10, 5);
    g.records[1] = record(4, 2008, 3, 1, 10, 6);
    g.fail_at = 2; // the companion read fails
    const events_result r = read_events([&](std::uint16_t i) {
        event_record_read x = g.reader()(i);
        if (i == 0) x.ok = true; // the first read (for the position) works
        return x;
    });
    EXPECT_EQ(r.status, events_status::driver_error);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].kind, ns_power_off);
}

TEST(ArchiveEvents, DecodesTheBcdFields) {
    // Day 0xD9 reads as 19 and month 0x32 as 12: the higher bits are ignored.
    std::array<std::uint8_t, 8> r{0, 0x59, 0x23, 0xD9, 0x32, 36, 0, 0};
    EXPECT_EQ(event_record_time(r), at(2008, 12, 19, 23, 59));
    r[1] = 0x75; // 75 minutes: midnight instead
    EXPECT_EQ(event_record_time(r), *encode_date(2008, 12, 19));
}

} // namespace
} // namespace tavlar
