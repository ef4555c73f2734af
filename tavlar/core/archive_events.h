// The meter's ring of abnormal and service events, as the views list them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tavlar {

// Kinds of a listed event.
enum ns_event_kind : std::uint8_t {
    ns_power_off = 0,
    ns_power_on = 1,
    ns_sensors_off = 2,
    ns_sensors_on = 3,
    ns_time_set = 4,
    ns_unknown = 5,
};

struct ns_event {
    std::uint8_t kind = ns_unknown;
    double time = 0.0;
    double new_time = 0.0; // the clock value set; time-set events only
};

constexpr int event_ring_size = 247;

// One answer of the library's event-record read.
struct event_record_read {
    bool ok = false;              // the call succeeded
    std::uint8_t position = 255;  // ring position; 255 when unknown
    std::array<std::uint8_t, 8> record{};
    bool valid = false;           // the record passed its check
};

// Reads event record `index` (0..246) of the image.
using event_record_reader = std::function<event_record_read(std::uint16_t index)>;

enum class events_status {
    ok,
    driver_error, // a read failed: the events read before it stay
    bad_position, // the ring position is corrupt: no events
};

struct events_result {
    std::vector<ns_event> events; // in ring order from the oldest
    events_status status = events_status::ok;
};

// The date-time of an event record (bytes 1..5), unknown parts as the markers.
double event_record_time(const std::array<std::uint8_t, 8>& record);

// Reads the whole ring: time-set records with their companions, damaged
// records skipped.
events_result read_events(const event_record_reader& read);

} // namespace tavlar
