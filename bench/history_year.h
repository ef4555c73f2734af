// A year of one meter's history for the benchmarks: 12 monthly downloads of
// 2008, every minute, hour and day, the counter growing 3 a minute.
#pragma once

#include "date_time.h"
#include "history_store.h"

#include <string>
#include <vector>

namespace bench {

// One month of 2008 as a download would bring it: every minute, hour and day.
inline tavlar::loaded_archive month_archive(std::int32_t serial, int month) {
    using namespace tavlar;
    loaded_archive a;
    a.params_ok = true;
    a.params.volume_scale = 3;
    a.params.year = 2008, a.params.month = std::uint16_t(month), a.params.day = 28;
    a.model_ok = true;
    a.memory_units = 1;
    a.serial = serial;
    std::vector<hour_block> hours;
    std::vector<day_block> days;
    std::vector<month_block> months;
    const int length = gregorian_days_in_month(2008, month);
    std::int32_t counter = 1000 + month * 44640 * 3; // grows 3 a minute
    month_block m{};
    m.year = 2008, m.month = std::uint16_t(month), m.valid = 1;
    for (int day = 1; day <= length; ++day) {
        day_block d{};
        d.year = 2008, d.month = std::uint16_t(month), d.day = std::uint16_t(day), d.valid = 1;
        for (int hour = 0; hour < 24; ++hour) {
            hour_block h{};
            h.year = 2008, h.month = std::uint16_t(month), h.day = std::uint16_t(day), h.hour = std::uint16_t(hour);
            h.valid = 1;
            for (int k = 0; k < 60; ++k) h.cells[k] = arc_cell{counter += 3, 0, 0, 1};
            hours.push_back(h);
            d.cells[hour] = arc_cell{counter, 0, 0, 1};
        }
        m.cells[day - 1] = arc_cell{counter, 0, 0, 1};
        days.push_back(d);
    }
    months.push_back(m);
    archive_descriptors desc{};
    desc.minute.count = std::uint16_t(hours.size());
    desc.hour.count = std::uint16_t(days.size());
    desc.day.count = 1;
    a.archive = tarchive_g3(desc, std::move(months), std::move(days), std::move(hours));
    return a;
}

// Imports the year into the store at `location` (imports seen before change nothing).
inline void fill_history_year(const std::string& location, std::int32_t serial) {
    tavlar::history::history_store store(location);
    for (int month = 1; month <= 12; ++month) {
        const tavlar::loaded_archive a = month_archive(serial, month);
        tavlar::history::import_source s;
        s.archive = &a;
        s.digest = "bench-month-" + std::to_string(month);
        s.origin = s.digest;
        store.import_archive(s);
    }
}

} // namespace bench
