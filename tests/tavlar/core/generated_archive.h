// The viewer's model of an image made by the simulator's generator, built
// straight from the generator's own description of the image (not by decoding
// bytes), so tests can compare reports with what the meter really stored.
#pragma once

#include "archive_gen.h"
#include "archive_load.h"

#include <array>

namespace tavlar::test {

// Packs an event into its 8-byte record. The time fields are BCD, but the year is a plain binary
// offset from 1972, so 2008 is stored as 36.
inline std::array<std::uint8_t, 8> event_bytes(const s5sim::event_record& e) {
    std::array<std::uint8_t, 8> r{e.kind,
                                  s5sim::to_bcd(e.when.minute),
                                  s5sim::to_bcd(e.when.hour),
                                  s5sim::to_bcd(e.when.day),
                                  s5sim::to_bcd(e.when.month),
                                  static_cast<std::uint8_t>(e.when.year - 1972),
                                  e.extra,
                                  0};
    unsigned sum = 0;
    for (int i = 0; i < 7; ++i) sum += r[i];
    // Makes all eight bytes sum to 255 modulo 256. If the first seven add up to 300, the rest is
    // 44 and the last byte 211.
    r[7] = static_cast<std::uint8_t>(255 - sum % 256);
    return r;
}

template <class Block>
void fill_cells(Block& b, const s5sim::period& p) {
    // Stops at the shorter of the two; cells without a record keep their zeros, so present stays
    // 0.
    for (std::size_t k = 0; k < std::size(b.cells) && k < p.records.size(); ++k) {
        const auto& rec = p.records[k];
        b.cells[k] = rec ? arc_cell{rec->counter, rec->value, rec->flags, 1} : arc_cell{-1, 0xFFFF, 0xFF, 0};
    }
    // The block counts as valid even when some of its records are missing, since those are marked
    // cell by cell.
    b.valid = 1;
}

template <class Block, class SetDate>
std::vector<Block> blocks_of(const s5sim::archive& a, SetDate set_date) {
    // Blocks start zeroed and so invalid. A missing header leaves its block that way, at its own
    // index. There must be no more headers than a.count.
    std::vector<Block> out(a.count);
    for (std::size_t i = 0; i < a.headers.size(); ++i) {
        if (!a.headers[i]) continue;
        set_date(out[i], a.headers[i]->start);
        fill_cells(out[i], *a.headers[i]);
    }
    return out;
}

// Only the params fields set here are carried over; the device's clock and date are not.
inline loaded_archive archive_from_model(const s5sim::image_model& m) {
    loaded_archive out;
    out.params_ok = true;
    out.params.total_volume = m.device.total_volume;
    out.params.operating_time = m.device.operating_time;
    out.params.volume_scale = m.device.volume_scale;
    out.params.medium = m.device.medium;
    out.model_ok = true;
    out.memory_units = m.memory_code;
    archive_descriptors d{};
    d.day = {m.day.count, m.day.start_address, m.day.units};
    d.hour = {m.hour.count, m.hour.start_address, m.hour.units};
    d.minute = {m.minute.count, m.minute.start_address, m.minute.units};
    // An archive kind is named by its cells and a block by the span it covers: the day archive
    // fills month blocks, the hour archive day blocks and the minute archive hour blocks.
    auto months = blocks_of<month_block>(m.day, [](month_block& b, const s5sim::meter_time& t) {
        b.year = t.year, b.month = t.month;
    });
    auto days = blocks_of<day_block>(m.hour, [](day_block& b, const s5sim::meter_time& t) {
        b.year = t.year, b.month = t.month, b.day = t.day;
    });
    auto hours = blocks_of<hour_block>(m.minute, [](hour_block& b, const s5sim::meter_time& t) {
        b.year = t.year, b.month = t.month, b.day = t.day, b.hour = t.hour;
    });
    out.archive = tarchive_g3(d, std::move(months), std::move(days), std::move(hours));
    out.serial = static_cast<std::int32_t>(m.device.serial);
    // Serves events by ring index in place of a device read. ok says that the read worked, valid
    // that the slot holds an event; an empty slot is a successful read. The index isn't checked
    // against m.events.
    out.events = read_events([&](std::uint16_t index) {
        event_record_read r;
        r.ok = true;
        r.position = m.event_position;
        const auto& e = m.events[index];
        r.valid = e.has_value();
        if (e) r.record = event_bytes(*e);
        return r;
    }).events;
    return out;
}

} // namespace tavlar::test
