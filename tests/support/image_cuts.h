// Parts of a generated image, as downloads at different times would have
// read them: each archive keeps the periods whose start lies in a window of
// its own span, the event ring the events of a window of the events' span.
#pragma once

#include "archive_gen.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace surel::test {

inline std::int64_t minutes_of(const s5sim::meter_time& t) {
    using namespace std::chrono;
    const sys_days d{year{t.year} / month{t.month} / day{t.day}};
    return std::int64_t(d.time_since_epoch().count()) * 1440 + t.hour * 60 + t.minute;
}

// The part of `full` in [lo, hi) (fractions of each span; hi > 1 keeps the end).
inline s5sim::image_model cut_image(const s5sim::image_model& full, double lo, double hi) {
    s5sim::image_model m = full;
    auto fraction = [](std::int64_t t, std::int64_t first, std::int64_t last) {
        return double(t - first) / double(std::max<std::int64_t>(1, last - first));
    };
    for (s5sim::archive* a : {&m.day, &m.hour, &m.minute}) {
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        for (const auto& h : a->headers)
            if (h) first = std::min(first, minutes_of(h->start)), last = std::max(last, minutes_of(h->start));
        for (auto& h : a->headers) {
            const double f = h ? fraction(minutes_of(h->start), first, last) : 0.0;
            if (h && (f < lo || f >= hi)) h.reset();
        }
    }
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (const auto& e : m.events)
        if (e) first = std::min(first, minutes_of(e->when)), last = std::max(last, minutes_of(e->when));
    std::array<bool, s5sim::kEventSlots> keep{};
    for (int i = 0; i < s5sim::kEventSlots; ++i) {
        const auto& e = m.events[std::size_t(i)];
        if (!e || e->kind == 5) continue;
        const double f = fraction(minutes_of(e->when), first, last);
        if (f >= lo && f < hi) {
            keep[std::size_t(i)] = true;
            if (e->kind == 4) keep[std::size_t((i + 1) % s5sim::kEventSlots)] = true; // its companion
        }
    }
    for (int i = 0; i < s5sim::kEventSlots; ++i)
        if (!keep[std::size_t(i)]) m.events[std::size_t(i)].reset();
    return m;
}

// Two downloads of one meter (memory code 2 with service area: 4 months of
// days, 20 days of hours), each archive of the second overlapping the first
// by a fifth of its span, as images.
inline std::vector<std::vector<uint8_t>> overlapping_downloads(uint32_t serial) {
    s5sim::gen_options o;
    o.memory_code = 2;
    o.months = 4;
    o.days = 20;
    o.full = true;
    o.seed = 11;
    o.serial = serial;
    const s5sim::image_model full = s5sim::make_model(o);
    return {s5sim::render(cut_image(full, 0.0, 0.6)), s5sim::render(cut_image(full, 0.4, 2.0))};
}

} // namespace surel::test
