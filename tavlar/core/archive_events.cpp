/*
 * Turns the meter's event ring into a list, oldest first. Record 0 is read up front only for the
 * ring position, and the walk starts from there and wraps round the ring. A failed read ends the
 * walk but keeps the events found so far.
 */
#include "archive_events.h"

#include "date_time.h"
#include "meter_bcd.h"

namespace tavlar {

double event_record_time(const std::array<std::uint8_t, 8>& r) {
    // The year byte is a plain offset, so 36 gives 2008, while the other parts are BCD; seconds
    // are taken as 0.
    return safe_date(r[5] + 1972, bcd_month(r[4]), bcd_day(r[3])) +
           safe_time(bcd_hour(r[2]), bcd_minute(r[1]), 0);
}

events_result read_events(const event_record_reader& read) {
    events_result out;
    const event_record_read head = read(0);
    if (!head.ok) {
        out.status = events_status::driver_error;
        return out;
    }
    if (head.position == 255) {
        out.status = events_status::bad_position;
        return out;
    }
    for (int i = 0; i < event_ring_size; ++i) {
        // With position 246 the walk reads 246, then 0, 1 and so on up to 245.
        const auto index = static_cast<std::uint16_t>((head.position + i) % event_ring_size);
        const event_record_read r = read(index);
        if (!r.ok) {
            out.status = events_status::driver_error;
            return out;
        }
        if (!r.valid) continue;
        ns_event e;
        e.time = event_record_time(r.record);
        const std::uint8_t kind = r.record[0];
        if (kind <= ns_sensors_on) {
            e.kind = kind;
        } else if (kind == ns_time_set) {
            const event_record_read companion =
                read(static_cast<std::uint16_t>((index + 1) % event_ring_size));
            if (!companion.ok) {
                out.status = events_status::driver_error;
                return out;
            }
            // A time-set record without an intact companion is dropped whole, as its new time is
            // unknown.
            if (!companion.valid || companion.record[0] != 5) continue;
            e.kind = ns_time_set;
            e.new_time = event_record_time(companion.record);
        } else if (kind == 5) {
            continue; // companion of a time-set record
        } else {
            e.kind = ns_unknown;
        }
        out.events.push_back(e);
    }
    return out;
}

} // namespace tavlar
