/*
 * Generates an image model, converts it with archive_from_model and checks each row of the minute,
 * hour and day tables against the generator's own records. The expected readings are collected
 * separately, keyed by whole minutes, so they don't depend on the viewer's cell search.
 */
#include "generated_archive.h"
#include "report_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace tavlar {
namespace {

// Rounding to whole minutes gives keys that match exactly, which instants stored as fractions of a
// day need not do.
long long minute_of(double t) { return std::llround(t * 1440.0); }

long long minute_of(const s5sim::meter_time& t) {
    return minute_of(*encode_date(t.year, t.month, t.day) + safe_time(t.hour, t.minute, 0));
}

// Readings by the minute they were taken at, straight from the generator's records.
std::map<long long, std::int32_t> stored_readings(const s5sim::archive& a, long long unit_minutes) {
    std::map<long long, std::int32_t> out;
    for (const auto& h : a.headers) {
        if (!h) continue;
        for (std::size_t j = 0; j < h->records.size(); ++j) {
            const auto& r = h->records[j];
            // Missing and no-data records are left out, so the table must show a gap at their
            // instants.
            if (!r || (r->flags & 0x80)) continue;
            // Record j covers unit j of the period; its reading is taken at the unit's end.
            out[minute_of(h->start) + unit_minutes * static_cast<long long>(j + 1)] = r->counter;
        }
    }
    return out;
}

TEST(GeneratedArchive, TablesAgreeWithTheStoredRecords) {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.months = 3;
    o.days = 6;
    o.seed = 5;
    // Clears the tons flag of the minute archive, so its readings scale by volume_scale, as
    // computed below.
    o.minute_units = 0;
    const s5sim::image_model m = s5sim::make_model(o);
    const loaded_archive a = test::archive_from_model(m);
    const builtin_texts en(language::english);
    const report_template tmpl;
    const time_range range = a.archive.archive_time_range(0);

    struct {
        archive_kind kind;
        const s5sim::archive* stored;
        long long unit;
    } kinds[] = {{archive_kind::minute, &m.minute, 1}, {archive_kind::hour, &m.hour, 60},
                 {archive_kind::day, &m.day, 1440}};
    for (const auto& k : kinds) {
        report_request r;
        r.kind = k.kind;
        r.period = period_between(range.first, range.last);
        r.tmpl = &tmpl;
        r.texts = &en;
        const table_report report = make_table_report(a, r);
        const auto readings = stored_readings(*k.stored, k.unit);
        // Guards the loop below, which would pass without a single check on an empty table.
        ASSERT_GT(report.table.rows.size(), 10u);
        std::size_t with_value = 0;
        for (const table_row& row : report.table.rows) {
            const long long at = minute_of(row.time);
            const auto it = readings.find(at);
            if (it == readings.end()) {
                EXPECT_EQ(row.v, -1.0f) << at;
                continue;
            }
            ++with_value;
            const double scale = std::pow(10.0, m.device.volume_scale);
            ASSERT_FLOAT_EQ(row.v, static_cast<float>(it->second / scale)) << at;
            const auto prev = readings.find(at - k.unit);
            // After a gap, or at the first reading, there is nothing to subtract from and the
            // increment is 0.
            const double dv = prev == readings.end() ? 0.0 : (it->second - prev->second) / scale;
            // The tolerance is 0.001 for increments up to 1 and a thousandth of the increment
            // above that.
            ASSERT_NEAR(row.dv, dv, 1e-3 * std::max(1.0, dv)) << at;
        }
        // Keeps the gap branch from hiding a table that is mostly empty.
        EXPECT_GT(with_value, report.table.rows.size() / 2);
        EXPECT_EQ(report.lines.size(), report.prepared.header.size() + report.table.grid.size() + 3 +
                                           report.prepared.footer.size());
    }
    EXPECT_FALSE(a.events.empty());
}

} // namespace
} // namespace tavlar
