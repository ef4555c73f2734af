/*
 * Rebuilds an archive model from stored history. load_history_view first settles the period,
 * filling open ends from history_time_range, and then has load_history read it; load_history takes
 * parameters and units from the latest download, blocks from the packed periods and events from
 * the store. Times arrive as day counts, are compared as whole minutes and leave as day counts
 * again.
 */
#include "history_model.h"

#include "date_time.h"
#include "history_time.h"

#include <algorithm>
#include <stdexcept>

namespace tavlar::history {
namespace {

// How far before and after the period readings are read: two periods, so the
// blocks around the ends and the readings one unit beyond them are there.
std::int64_t margin(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return 2 * 60;
    case archive_kind::hour: return 2 * 1440;
    // Two months have at most 62 days; 63 leaves one day to spare.
    default: return 63 * 1440;
    }
}

void set_date(hour_block& b, const date_parts& p) {
    b.year = std::uint16_t(p.year), b.month = std::uint16_t(p.month), b.day = std::uint16_t(p.day);
    b.hour = std::uint16_t(p.hour);
}
void set_date(day_block& b, const date_parts& p) {
    b.year = std::uint16_t(p.year), b.month = std::uint16_t(p.month), b.day = std::uint16_t(p.day);
}
void set_date(month_block& b, const date_parts& p) { b.year = std::uint16_t(p.year), b.month = std::uint16_t(p.month); }

// The blocks of the periods holding readings with from - margin <= at <= to +
// margin; cells outside that span stay absent, and a period with no reading
// inside it gives no block.
template <class Block>
std::vector<Block> blocks_of(history_store& store, std::int32_t serial, archive_kind kind, std::int64_t from,
                             std::int64_t to) {
    // Both limits are reading instants, and period_start_of_reading turns them into the starts of
    // the blocks that hold them, as periods() expects.
    const std::int64_t lo = from - margin(kind), hi = to + margin(kind), unit = unit_minutes(kind);
    std::vector<period_cells> periods =
        store.periods(serial, kind, period_start_of_reading(kind, lo), period_start_of_reading(kind, hi));
    std::vector<Block> out;
    out.reserve(periods.size());
    for (const period_cells& p : periods) {
        Block b{};
        bool any = false;
        for (std::size_t k = 0; k < std::size(b.cells); ++k) {
            // A cell is dated by the end of its unit: in an hour block starting at minute 600,
            // cell 0 is the reading at 601 and cell 59 the one at 660, the start of the next hour.
            const std::int64_t at = p.start + unit * static_cast<std::int64_t>(k + 1);
            const bool inside = at >= lo && at <= hi && p.cells[k].present;
            b.cells[k] = inside ? p.cells[k] : absent_cell;
            any = any || inside;
        }
        // A period can be fetched for the sake of its edge and still hold readings only outside
        // the span.
        if (!any) continue;
        set_date(b, decode_date_time(day_count_of(p.start)));
        b.valid = 1;
        out.push_back(b);
    }
    return out;
}

} // namespace

loaded_archive load_history(history_store& store, const history_request& request) {
    loaded_archive out;
    const auto latest = store.latest_download(request.serial);
    // The caller gets the default model here, without any block or event read.
    if (!latest) return out;
    out.params_ok = latest->params_ok;
    out.params = latest->params;
    out.model_ok = true;
    out.memory_units = latest->memory_units;
    out.serial = request.serial;

    const std::int64_t from = minute_of(request.from), to = minute_of(request.to);
    std::vector<hour_block> hours;
    std::vector<day_block> days;
    std::vector<month_block> months;
    if (request.kinds[0]) hours = blocks_of<hour_block>(store, request.serial, archive_kind::minute, from, to);
    if (request.kinds[1]) days = blocks_of<day_block>(store, request.serial, archive_kind::hour, from, to);
    if (request.kinds[2]) months = blocks_of<month_block>(store, request.serial, archive_kind::day, from, to);
    archive_descriptors d{};
    // The descriptor counts are 16 bits wide. A plain cast would turn 65536 blocks into 0, so
    // larger counts stop at 65535; the block vectors themselves are passed on whole.
    d.minute = {std::uint16_t(std::min<std::size_t>(hours.size(), 0xFFFF)), 0, latest->units[0]};
    d.hour = {std::uint16_t(std::min<std::size_t>(days.size(), 0xFFFF)), 0, latest->units[1]};
    d.day = {std::uint16_t(std::min<std::size_t>(months.size(), 0xFFFF)), 0, latest->units[2]};
    out.archive = tarchive_g3(d, std::move(months), std::move(days), std::move(hours));

    // All events up to the end: an outage that began long before the period still counts in it.
    if (request.events)
        for (const stored_event& e : store.events(request.serial, to + 1440)) {
            ns_event ev;
            // Only the kind and the two times are carried over; the order is the one events()
            // returns, by time first.
            ev.kind = e.kind;
            ev.time = day_count_of(e.at);
            ev.new_time = day_count_of(e.new_at);
            out.events.push_back(ev);
        }
    return out;
}

std::optional<time_range> history_time_range(history_store& store, std::int32_t serial) {
    std::optional<time_range> range;
    for (archive_kind kind : {archive_kind::minute, archive_kind::hour, archive_kind::day}) {
        const auto r = store.reading_range(serial, kind);
        if (!r) continue;
        // The first reading closes a unit inside its block, so the range opens at the block's
        // start rather than at the reading. The last reading likewise extends the range to the end
        // of its block.
        const std::int64_t first = period_start_of_reading(kind, r->first);
        const std::int64_t last_start = period_start_of_reading(kind, r->second);
        const time_range t{day_count_of(first), day_count_of(period_end(kind, last_start))};
        // The first kind with readings sets the range, and the later kinds can only widen it.
        if (!range) range = t;
        range->first = std::min(range->first, t.first);
        range->last = std::max(range->last, t.last);
    }
    return range;
}

history_view load_history_view(history_store& store, const history_view_request& request) {
    const auto range = history_time_range(store, request.serial);
    if (!range) throw std::runtime_error("the history holds no readings of meter " + std::to_string(request.serial));
    history_view out;
    // Each end is filled separately, so a request may give just one of them.
    out.period = period_between(request.from.value_or(range->first), request.to.value_or(range->last));
    out.description = store.description(request.serial);
    history_request h;
    h.serial = request.serial;
    h.from = out.period.start_instant();
    h.to = out.period.end_instant();
    std::copy(std::begin(request.kinds), std::end(request.kinds), std::begin(h.kinds));
    h.events = request.events;
    out.archive = load_history(store, h);
    return out;
}

} // namespace tavlar::history
