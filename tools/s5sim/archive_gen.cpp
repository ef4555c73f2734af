/*
 * Generates the contents of a simulated meter's memory and lays them out as blocks with check
 * bytes. make_model() sizes the three archives, picks how far each header ring is filled, then
 * simulates one minute-by-minute timeline reaching back to the oldest period; records, totals and
 * events are read from it, so they agree with each other. render() writes the finished model
 * through image_builder, whose memory starts as 0xFF, so slots the model leaves empty look erased.
 * Random draws come from a single seeded generator, so adding or reordering a draw changes the
 * image a given seed produces.
 */
#include "archive_gen.h"

#include "sum255.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace s5sim {
namespace {

using minutes_t = int64_t; // minutes since 1 January 1972, the meter's epoch

constexpr uint32_t kDayArchiveStart = 256;
// Bytes per header slot, an 8-byte header plus 8 bytes per record: 8 + 31 * 8 = 256 for a month, 8
// + 24 * 8 = 200 for a day, 8 + 60 * 8 = 488 for an hour. They must stay in step with the cell
// counts below, or the archives would overlap.
constexpr uint32_t kMonthBytes = 256, kDayBytes = 200, kHourBytes = 488; // header + records
constexpr int kDayCells = 31, kHourCells = 24, kMinuteCells = 60;
constexpr uint8_t kNoData = 0x80, kPartPowered = 0x01, kPartSensors = 0x02;

std::chrono::sys_days epoch() {
    return std::chrono::sys_days{std::chrono::year{1972} / 1 / 1};
}

// The date is not validated here. 2 January 1972 01:05 gives 1 * 1440 + 60 + 5 = 1505.
minutes_t to_minutes(const meter_time& t) {
    using namespace std::chrono;
    const sys_days d{year{t.year} / month{t.month} / day{t.day}};
    return minutes_t((d - epoch()).count()) * 1440 + t.hour * 60 + t.minute;
}

// Inverse of to_minutes() for m >= 0. Integer division rounds toward zero, so a negative m would
// come out wrong; make_model() rejects such a range before it gets here.
meter_time from_minutes(minutes_t m) {
    using namespace std::chrono;
    const year_month_day ymd{epoch() + days{m / 1440}};
    return {uint16_t(int(ymd.year())), uint8_t(unsigned(ymd.month())), uint8_t(unsigned(ymd.day())),
            uint8_t(m % 1440 / 60), uint8_t(m % 60)};
}

unsigned days_in_month(unsigned y, unsigned m) {
    using namespace std::chrono;
    return unsigned((year{int(y)} / month{m} / last).day());
}

// Deterministic generator, the same on every platform (the standard
// distributions are not).
class rng {
public:
    explicit rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        // The sum and the products are meant to wrap modulo 2^64, so state and z must stay
        // unsigned.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi].
    int64_t between(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }

private:
    uint64_t state_;
};

// Minute-by-minute life of the meter from `start` to `end`: when it was
// powered, when its sensors were connected, and the cumulative counter.
struct timeline {
    // The state vectors hold one entry per minute of [start, end). The counter and the prefix sums
    // hold one more, so they can also be asked about end itself.
    minutes_t start = 0, end = 0;
    std::vector<uint8_t> powered, sensors;
    std::vector<int64_t> counter;   // counter[i] = reading at start + i
    std::vector<int64_t> off_sum;   // prefix count of unpowered minutes
    std::vector<int64_t> blind_sum; // prefix count of powered minutes with sensors off

    int64_t at(minutes_t t) const { return counter[std::size_t(t - start)]; }
    // Subtracting two prefix counts gives the unpowered minutes of [a, b) without a scan. Both
    // ends must lie within start..end.
    int64_t off_between(minutes_t a, minutes_t b) const {
        return off_sum[std::size_t(b - start)] - off_sum[std::size_t(a - start)];
    }
    int64_t blind_between(minutes_t a, minutes_t b) const {
        return blind_sum[std::size_t(b - start)] - blind_sum[std::size_t(a - start)];
    }
};

// Flow per minute in counter units by hour of day: low at night, peaks morning and evening.
constexpr int kHourProfile[24] = {20, 15, 12, 12, 15, 30, 70, 110, 120, 95, 80, 75,
                                  80, 75, 70, 75, 85, 105, 125, 115, 90, 65, 45, 30};

// Clears the half-open range [from, to), clipped to the vector. Ranges may overlap, since clearing
// a minute twice changes nothing.
void mark(std::vector<uint8_t>& states, minutes_t from, minutes_t to) {
    for (minutes_t i = std::max<minutes_t>(from, 0); i < to && i < minutes_t(states.size()); ++i)
        states[std::size_t(i)] = 0;
}

timeline make_timeline(minutes_t start, minutes_t end, rng& random, int64_t base_counter) {
    timeline t;
    t.start = start;
    t.end = end;
    const minutes_t length = end - start;
    t.powered.assign(std::size_t(length), 1);
    t.sensors.assign(std::size_t(length), 1);
    // Outages: mostly short, now and then a few days; one just before now so
    // that the minute archive shows one too. None reaches the present minute.
    for (minutes_t at = random.between(600, 4000); at < length - 300; at += random.between(1500, 6000)) {
        // One outage in twenty, on average, lasts one to four days. The next start is counted from
        // this start, not from its end, so outages can run into each other.
        const bool long_one = random.between(0, 19) == 0;
        const minutes_t span = long_one ? random.between(1440, 4 * 1440) : random.between(3, 240);
        mark(t.powered, at, std::min(at + span, length - 2));
    }
    // A fixed 17-minute outage; the length test keeps it well away from the first minute, which
    // stays powered.
    if (length > 300)
        mark(t.powered, length - 200, length - 183);
    // Sensor disconnections while the meter runs.
    for (minutes_t at = random.between(300, 5000); at < length - 300; at += random.between(2000, 9000))
        mark(t.sensors, at, std::min(at + random.between(1, 90), length - 2));
    if (length > 120)
        mark(t.sensors, length - 95, length - 71);

    // One entry more than there are minutes: entry i is the state before minute i, and the last
    // entry is the state at end.
    t.counter.resize(std::size_t(length) + 1);
    t.off_sum.resize(std::size_t(length) + 1);
    t.blind_sum.resize(std::size_t(length) + 1);
    t.counter[0] = base_counter;
    double day_factor = 1.0;
    for (minutes_t i = 0; i < length; ++i) {
        const minutes_t now = start + i;
        // A factor from 0.70 to 1.30 is drawn at each midnight, and also for the first minute, as
        // the timeline may begin in mid-day.
        if (now % 1440 == 0 || i == 0)
            day_factor = 0.7 + double(random.between(0, 60)) / 100.0;
        const bool flowing = t.powered[std::size_t(i)] && t.sensors[std::size_t(i)];
        // The cast drops the fraction: at 18:00 with a factor of 1.3, 125 * 1.3 = 162.5 counts as
        // 162.
        const int64_t flow = flowing ? int64_t(kHourProfile[now % 1440 / 60] * day_factor) : 0;
        t.counter[std::size_t(i) + 1] = t.counter[std::size_t(i)] + flow;
        t.off_sum[std::size_t(i) + 1] = t.off_sum[std::size_t(i)] + !t.powered[std::size_t(i)];
        // Unpowered minutes are left out here, so no minute is counted both as off and as blind.
        t.blind_sum[std::size_t(i) + 1] =
            t.blind_sum[std::size_t(i)] + (t.powered[std::size_t(i)] && !t.sensors[std::size_t(i)]);
    }
    return t;
}

// Record of the interval [a, b), or nothing when it has not ended yet.
std::optional<interval_record> make_record(const timeline& t, minutes_t a, minutes_t b) {
    // An interval ending exactly at t.end is complete and gets a record. Both tests also keep the
    // lookups below inside the vectors.
    if (b > t.end || a < t.start)
        return std::nullopt;
    interval_record r;
    // The record keeps the reading at the end of its interval. An hour in which the counter grows
    // by 4800 gets the value 4800 * 10 / 60 = 800.
    r.counter = int32_t(t.at(b));
    // Mean flow in tenths of a counter unit per minute.
    r.value = uint16_t((t.at(b) - t.at(a)) * 10 / (b - a));
    const int64_t off = t.off_between(a, b);
    // No-data replaces the partial flags, while the two partial flags can occur together. A
    // one-minute cell is either wholly powered or wholly off, so it never gets kPartPowered.
    if (off == b - a) {
        r.flags = kNoData;
    } else {
        if (off > 0)
            r.flags |= kPartPowered;
        if (t.blind_between(a, b) > 0)
            r.flags |= kPartSensors;
    }
    return r;
}

// Start of each covered period, oldest first.
using period_starts = std::vector<minutes_t>;

// The current, unfinished month counts as the newest one: December 2008 with count 3 gives
// October, November and December.
period_starts month_starts(const meter_time& now, int count) {
    period_starts starts;
    int y = now.year, m = now.month;
    for (int k = 0; k < count; ++k) {
        starts.push_back(to_minutes({uint16_t(y), uint8_t(m), 1, 0, 0}));
        if (--m == 0) {
            m = 12;
            --y;
        }
    }
    std::reverse(starts.begin(), starts.end());
    return starts;
}

period_starts fixed_starts(minutes_t now, minutes_t length, int count) {
    period_starts starts;
    // Rounds down to a whole period, which works for days and hours because the epoch is a
    // midnight. At 13:27 with length 60 and count 3 the starts are 11:00, 12:00 and 13:00.
    const minutes_t newest = now / length * length;
    for (int k = count - 1; k >= 0; --k)
        starts.push_back(newest - length * k);
    return starts;
}

// Number of header slots that hold a period, and the slot of the oldest one.
struct ring_fill {
    int filled;
    int rotation;
};

// Without `full`, about half the rings are three quarters filled, for example 9 of 12 slots, and
// at least one. A partly filled ring needs rotation 0, so that its unused slots are the last ones.
ring_fill choose_fill(int count, bool full, rng& random) {
    // Must come first: between(0, -1) would divide by zero.
    if (count == 0)
        return {0, 0};
    if (full)
        return {count, int(random.between(0, count - 1))};
    // A meter that has not wrapped yet fills its table from slot 0.
    if (random.between(0, 1) == 0)
        return {std::max(1, count * 3 / 4), 0};
    return {count, int(random.between(0, count - 1))};
}

// The header table comes first, then the records of each header slot back to back.
archive make_archive(uint16_t count, uint32_t start, uint8_t units, const period_starts& starts,
                     int rotation, int cells, minutes_t cell_length, bool month_cells,
                     const timeline& t) {
    archive a;
    a.count = count;
    a.start_address = start;
    a.units = units;
    a.headers.resize(count);
    for (std::size_t n = 0; n < starts.size(); ++n) {
        // Periods run oldest first from the rotation slot and wrap: with count 12 and rotation 10,
        // the fourth period (n = 3) lands in slot 1.
        const int slot = int((rotation + n) % count);
        period p;
        p.start = from_minutes(starts[n]);
        // Records belong to the slot, not to the age of the period. In a day archive at 256 with
        // 12 headers, slot 2 has its records at 256 + 96 + 8 * 31 * 2 = 848.
        p.record_address = start + 8u * count + 8u * uint32_t(cells) * uint32_t(slot);
        const unsigned month_days = days_in_month(p.start.year, p.start.month);
        for (int j = 0; j < cells; ++j) {
            const minutes_t a0 = starts[n] + cell_length * j;
            // Cells past the end of a short month stay empty; otherwise they would repeat the
            // first days of the next month.
            if (month_cells && unsigned(j) >= month_days)
                p.records.push_back(std::nullopt);
            else
                p.records.push_back(make_record(t, a0, a0 + cell_length));
        }
        a.headers[std::size_t(slot)] = std::move(p);
    }
    return a;
}

void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Block count of an image that has a service area, so this is also the first block number past its
// end.
uint32_t event_area_blocks(uint8_t memory_code) {
    return memory_code * uint32_t(S5_MEMORY_UNIT_BLOCKS) + S5_SERVICE_AREA_BLOCKS;
}

} // namespace

// Holds for 0..99 only: 27 becomes 0x27.
uint8_t to_bcd(unsigned value) { return uint8_t((value / 10) << 4 | value % 10); }

uint32_t memory_bytes(uint8_t memory_code) { return memory_code * 32768u; }

uint16_t fitting_hours(uint8_t memory_code, uint16_t months, uint16_t days) {
    // Signed arithmetic lets oversized archives go negative and clamp to 0. With code 1, 12 months
    // and 31 days, 32768 - 256 - 3072 - 6200 = 23240 bytes are left, enough for 47 hours of 488
    // bytes.
    const int64_t left = int64_t(memory_bytes(memory_code)) - kDayArchiveStart -
                         int64_t(kMonthBytes) * months - int64_t(kDayBytes) * days;
    return uint16_t(std::clamp<int64_t>(left / kHourBytes, 0, 65535));
}

image_model make_model(const gen_options& o) {
    if (o.memory_code < 1 || o.memory_code > 4)
        throw std::invalid_argument("memory size code must be 1..4");
    // If months and days alone overflow the memory, the fitted depth is 0 and the size check below
    // throws.
    const uint16_t hours = o.hours ? o.hours : fitting_hours(o.memory_code, o.months, o.days);
    const uint32_t hour_start = kDayArchiveStart + kMonthBytes * o.months;
    const uint32_t minute_start = hour_start + kDayBytes * o.days;
    const uint64_t end = minute_start + uint64_t(kHourBytes) * hours;
    if (end > memory_bytes(o.memory_code))
        throw std::invalid_argument("archives need " + std::to_string(end) + " bytes, memory has " +
                                    std::to_string(memory_bytes(o.memory_code)));

    rng random(o.seed);
    image_model model;
    model.memory_code = o.memory_code;
    model.service_area = o.service_area;

    // Each archive is named after its records, while its headers cover the next larger unit: the
    // day archive has a header per month, the hour archive per day, the minute archive per hour.
    const ring_fill day_fill = choose_fill(o.months, o.full, random);
    const ring_fill hour_fill = choose_fill(o.days, o.full, random);
    const ring_fill minute_fill = choose_fill(hours, o.full, random);
    const minutes_t now = to_minutes(o.now);
    const period_starts months = month_starts(o.now, day_fill.filled);
    const period_starts days = fixed_starts(now, 1440, hour_fill.filled);
    const period_starts hour_starts = fixed_starts(now, 60, minute_fill.filled);
    // At least one hour is simulated, even when no archive has any periods. Otherwise the timeline
    // starts at the oldest period of the three, so make_record() can look up each one.
    minutes_t first = now - 60;
    for (const auto* s : {&months, &days, &hour_starts})
        if (!s->empty())
            first = std::min(first, s->front());
    if (first < 0)
        throw std::invalid_argument("archives reach back before 1972");

    const timeline t = make_timeline(first, now, random, 1000000 + random.between(0, 500000));
    model.day = make_archive(o.months, kDayArchiveStart, o.day_units, months, day_fill.rotation,
                             kDayCells, 1440, true, t);
    model.hour = make_archive(o.days, hour_start, o.hour_units, days, hour_fill.rotation,
                              kHourCells, 60, false, t);
    model.minute = make_archive(hours, minute_start, o.minute_units, hour_starts,
                                minute_fill.rotation, kMinuteCells, 1, false, t);

    device_area& d = model.device;
    d.total_volume = int32_t(t.at(now));
    // Starts from 30 days in seconds and adds the powered minutes of the timeline.
    d.operating_time = int32_t(3600 * 24 * 30 + 60 * ((now - first) - t.off_between(first, now)));
    d.volume_scale = 3;
    d.param_byte = uint8_t(random.between(0, 255));
    d.tenths_raw = uint16_t(random.between(100, 4000));
    d.now = o.now;
    d.medium = o.medium;
    // render() stores three bytes, so the model is cut to the same 24 bits to compare equal with
    // decoded data.
    d.serial = o.serial & 0xFFFFFF;

    // Events from the state changes, oldest first; a clock correction in between.
    std::vector<event_record> events;
    // The timeline is at least 60 minutes long, so this is at least 20 and the loop below, which
    // starts at 1, reaches it.
    const minutes_t clock_set = now - first > 6000 ? now - first - 3000 : (now - first) / 3;
    for (minutes_t i = 1; i < now - first; ++i) {
        const auto k = std::size_t(i);
        if (t.powered[k] != t.powered[k - 1])
            events.push_back({uint8_t(t.powered[k] ? 1 : 0), from_minutes(first + i), 0});
        if (t.sensors[k] != t.sensors[k - 1])
            events.push_back({uint8_t(t.sensors[k] ? 3 : 2), from_minutes(first + i), 0});
        if (i == clock_set) {
            events.push_back({4, from_minutes(first + i), 0});
            events.push_back({5, from_minutes(first + i + 3), 0});
        }
    }
    const std::size_t total = events.size();
    // The ring keeps the newest events. With 250 events, numbers 3 to 249 are kept, numbers 247 to
    // 249 wrap into slots 0 to 2, and the oldest sits in slot 250 % 247 = 3.
    const std::size_t kept = std::min<std::size_t>(total, kEventSlots);
    for (std::size_t e = total - kept; e < total; ++e)
        model.events[e % kEventSlots] = events[e];
    model.event_position = uint8_t(total > kEventSlots ? total % kEventSlots : 0);
    return model;
}

std::vector<uint8_t> render(const image_model& m) {
    image_builder b(m.memory_code, m.service_area);
    std::vector<uint8_t> v;
    // Every fill works on the shared buffer v, cleared beforehand. put_group() adds a check byte,
    // so a group takes one byte more than its values: four bytes at 0 end at 4, and the next group
    // starts at 5.
    auto group = [&](uint32_t address, auto&& fill) {
        v.clear();
        fill();
        b.put_group(address, v);
    };
    const device_area& d = m.device;
    group(0, [&] { put_le(v, uint32_t(d.total_volume), 4); });
    group(5, [&] { put_le(v, uint32_t(d.operating_time), 4); });
    group(10, [&] { v.push_back(d.volume_scale); });
    group(12, [&] { v.push_back(d.param_byte); });
    // Stored as plain zeros without a check byte; left out, these bytes would read as 0xFF.
    b.put(14, std::vector<uint8_t>(4, 0));
    group(18, [&] { put_le(v, d.tenths_raw, 2); });
    group(21, [&] {
        v = {to_bcd(d.now.minute), to_bcd(d.now.hour), to_bcd(d.now.day), to_bcd(d.now.month)};
    });
    group(26, [&] { v.push_back(d.medium); });
    group(28, [&] { put_le(v, d.serial, 3); });
    b.put(41, std::vector<uint8_t>{uint8_t(d.now.year - 1972)});

    const archive* archives[] = {&m.day, &m.hour, &m.minute};
    for (int i = 0; i < 3; ++i) {
        const archive& a = *archives[i];
        // Six value bytes and a check byte give the 7-byte spacing of the descriptors: 128, 135
        // and 142.
        group(128 + 7 * i, [&] {
            put_le(v, a.count, 2);
            put_le(v, a.start_address, 3);
            v.push_back(a.units);
        });
        for (std::size_t s = 0; s < a.headers.size(); ++s) {
            // Skipping leaves both the header and its record area erased.
            if (!a.headers[s])
                continue;
            const period& p = *a.headers[s];
            // Bytes the archive kind does not use stay zero (day: 2..3, hour: 3).
            group(a.start_address + 8 * uint32_t(s), [&] {
                v = {uint8_t(p.start.year - 1972), to_bcd(p.start.month),
                     uint8_t(i >= 1 ? to_bcd(p.start.day) : 0), uint8_t(i == 2 ? to_bcd(p.start.hour) : 0)};
                put_le(v, p.record_address, 3);
            });
            for (std::size_t j = 0; j < p.records.size(); ++j) {
                if (!p.records[j])
                    continue;
                const interval_record& r = *p.records[j];
                group(p.record_address + 8 * uint32_t(j), [&] {
                    put_le(v, uint32_t(r.counter), 4);
                    put_le(v, r.value, 2);
                    v.push_back(r.flags);
                });
            }
        }
    }

    if (m.service_area) {
        // 247 slots at four per 32-byte block need 62 blocks, the last ones of the image. The
        // final block has room for one more slot, whose last two bytes hold the ring position
        // written below.
        const uint32_t first_block = event_area_blocks(m.memory_code) - 62;
        for (int r = 0; r < kEventSlots; ++r) {
            if (!m.events[std::size_t(r)])
                continue;
            const event_record& e = *m.events[std::size_t(r)];
            group((first_block + r / 4) * uint32_t(kBlockData) + 8 * (r % 4), [&] {
                v = {e.kind,
                     to_bcd(e.when.minute),
                     to_bcd(e.when.hour),
                     to_bcd(e.when.day),
                     to_bcd(e.when.month),
                     uint8_t(e.when.year - 1972),
                     e.extra};
            });
        }
        const uint32_t position_address = (event_area_blocks(m.memory_code) - 1) * uint32_t(kBlockData) + 30;
        b.put(position_address, std::vector<uint8_t>{m.event_position, uint8_t(255 - m.event_position)});
    }
    return b.blocks();
}

image_builder::image_builder(uint8_t memory_code, bool service_area)
    : memory_code_(memory_code), service_area_(service_area) {
    if (memory_code < 1 || memory_code > 4)
        throw std::invalid_argument("memory size code must be 1..4");
    // Must follow the member initialisers, because block_count() reads both members.
    memory_.assign(std::size_t(block_count()) * kBlockData, 0xFF);
}

uint32_t image_builder::block_count() const {
    return memory_code_ * uint32_t(S5_MEMORY_UNIT_BLOCKS) + (service_area_ ? S5_SERVICE_AREA_BLOCKS : 0);
}

void image_builder::put(uint32_t address, std::span<const uint8_t> bytes) {
    // The whole range is checked before copying, so a failed call changes nothing. The 64-bit sum
    // keeps a large address from wrapping past the test.
    if (uint64_t(address) + bytes.size() > memory_.size())
        throw std::out_of_range("address " + std::to_string(address) + " outside the image");
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + address);
}

void image_builder::put_group(uint32_t address, std::span<const uint8_t> values) {
    std::vector<uint8_t> group(values.begin(), values.end());
    group.push_back(surel::sum255_check_byte(values.data(), values.size()));
    put(address, group);
}

std::vector<uint8_t> image_builder::blocks() const {
    std::vector<uint8_t> out(std::size_t(block_count()) * kBlockSize);
    for (uint32_t k = 0; k < block_count(); ++k) {
        uint8_t* block = out.data() + std::size_t(k) * kBlockSize;
        // Each block is 3 leading bytes, 32 bytes of memory and a check byte over the first 35.
        // Memory address 41 therefore lands in block 1 at byte 3 + 9 = 12. Only block 0 carries
        // the size code, stored less one, and the service area mark.
        block[0] = kMeterTypeByte;
        block[1] = k == 0 ? uint8_t(memory_code_ - 1) : 0;
        block[2] = k == 0 && service_area_ ? 255 : 0;
        std::copy_n(memory_.begin() + std::size_t(k) * kBlockData, kBlockData, block + 3);
        block[35] = surel::sum255_check_byte(block, kBlockSize - 1);
    }
    return out;
}

} // namespace s5sim
