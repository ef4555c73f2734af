/*
 * Turns the device's event list into the rows and totals of the abnormal-situations report and,
 * separately, into plain intervals. build_ns_table walks the events once: an event first feeds two
 * running open_span counters and only then is tested for being shown, so the totals do not depend
 * on the filter. ns_intervals pairs the same events without a period, and ns_overlap clips such
 * intervals to a window later. Both walks match a closing event with the opening one before it, so
 * the list must be in time order.
 */
#include "ns_report.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace tavlar {
namespace {

constexpr double marker_tolerance = 0.001; // days
constexpr double open_interval_days = 1'000'000.0;


// Date and time of an event as the table writes it.
std::string event_time_text(double t, const std::string& date_pattern) {
    const date_parts p = decode_date_time(t);
    // The hour is written without a leading zero and the minute with one, as in 9:05.
    return format_date(t, date_pattern) + ", " + std::to_string(p.hour) + ":" + two_digits(p.minute);
}

std::string event_text(const ns_event& e, const text_source& texts, const std::string& date_pattern) {
    switch (e.kind) {
    case ns_power_off: return texts.text(text_id::event_power_off);
    case ns_power_on: return texts.text(text_id::event_power_on);
    case ns_sensors_off: return texts.text(text_id::event_sensors_off);
    case ns_sensors_on: return texts.text(text_id::event_sensors_on);
    case ns_time_set: return texts.text(text_id::event_time_set) + event_time_text(e.new_time, date_pattern);
    default: return texts.text(text_id::event_unknown);
    }
}

// Length of the common part of [a, b] and [from, to], 0 when they only touch or lie apart: [2, 5]
// in the window [4, 10] gives 1.
double overlap(double a, double b, double from, double to) {
    const double lo = std::max(a, from);
    const double hi = std::min(b, to);
    return lo < hi ? hi - lo : 0.0;
}

// An interval that opens and closes on events, counted within the period.
struct open_span {
    bool open = true;    // true at the start: a first closing event counts from the period start
    bool opened_by_event = false;
    double start = -1.0;

    void begin(double t) {
        open = opened_by_event = true;
        start = t;
    }
    void end(double t, double from, double to, double& total) {
        // For a first close with no open before it, start is still -1, which overlap clips to the
        // period start. A second close in a row adds nothing because open is false by then.
        if (open) total += overlap(start, t, from, to);
        open = false;
    }
    // An interval still open after the last event lasts past the period end.
    void finish(double from, double to, double& total) const {
        // Without the opened_by_event test, a list with no events for this span would count the
        // entire period, since open starts as true.
        if (open && opened_by_event) total += overlap(start, to, from, to);
    }
};

} // namespace

ns_table build_ns_table(const std::vector<ns_event>& events, const report_period& period,
                        std::uint8_t filter, const text_source& texts, const std::string& date_pattern) {
    ns_table out;
    out.grid.push_back({texts.text(text_id::ns_head_time), texts.text(text_id::ns_head_event)});
    const double s = period.start_instant();
    const double e = period.end_instant();
    open_span power, abnormal;
    const double marker = unknown_date();
    for (const ns_event& ev : events) {
        if (ev.kind == ns_power_off) power.begin(ev.time);
        if (ev.kind == ns_power_on) power.end(ev.time, s, e, out.power_off);
        if (ev.kind == ns_power_off || ev.kind == ns_sensors_off) abnormal.begin(ev.time);
        if (ev.kind == ns_power_on || ev.kind == ns_sensors_on) abnormal.end(ev.time, s, e, out.abnormal);

        // An invalid stored date keeps its time of day, so the whole marker day
        // stands for "unknown date" (no meter writes dates before 1972).
        const bool unknown = ev.time > marker - marker_tolerance && ev.time < marker + 1.0;
        // Bit k of the filter shows kind k. The range test comes first, so larger kinds never
        // reach the shift.
        if (ev.kind > ns_time_set || !(filter & (1u << ev.kind))) continue;
        // An unknown date cannot be compared with the period, so such an event is shown whatever
        // the period is.
        if (!unknown && !in_period(period, ev.time)) continue;
        out.grid.push_back({unknown ? texts.text(text_id::ns_unknown_date) : event_time_text(ev.time, date_pattern),
                            event_text(ev, texts, date_pattern)});
        // There is no entry for the heading: times[i] belongs to grid[i + 1].
        out.times.push_back(unknown ? -1.0 : ev.time);
    }
    power.finish(s, e, out.power_off);
    abnormal.finish(s, e, out.abnormal);
    if (out.grid.size() < 2) out.grid.emplace_back(2);
    return out;
}

std::string duration_text(double days, const text_source& texts) {
    // Whole milliseconds first, so 1 h 5 min is not read as 1 h 4 min 59.999 s.
    const long long ms = std::llround(std::max(days, 0.0) * 86'400'000.0);
    // 1.5 days is 129,600,000 ms: 1 day, 36 % 24 = 12 hours and 2160 % 60 = 0 minutes. Left-over
    // seconds are dropped.
    const long long d = ms / 86'400'000;
    const long long h = ms / 3'600'000 % 24;
    const long long m = ms / 60'000 % 60;
    std::string text;
    if (d > 0) text += std::to_string(d) + texts.text(text_id::duration_days);
    // Once days are written, zero hours are written too. Minutes are written in every case, so a
    // zero span still gives a text.
    if (h > 0 || !text.empty()) text += std::to_string(h) + texts.text(text_id::duration_hours);
    text += std::to_string(m) + texts.text(text_id::duration_minutes);
    return text;
}

ns_interval_lists ns_intervals(const std::vector<ns_event>& events) {
    ns_interval_lists out;
    bool power_open = false, sensors_open = false;
    double power_start = -1.0, sensors_start = -1.0;
    for (const ns_event& e : events) {
        switch (e.kind) {
        case ns_power_off:
            power_open = true;
            power_start = e.time;
            break;
        case ns_power_on:
            // Unlike in open_span, a close with no open before it is dropped, because there is no
            // period start to count from.
            if (power_open) out.power_off.push_back({power_start, e.time});
            power_open = false;
            break;
        case ns_sensors_off:
            sensors_open = true;
            sensors_start = e.time;
            break;
        case ns_sensors_on:
            if (sensors_open) out.sensors_off.push_back({sensors_start, e.time});
            sensors_open = false;
            break;
        default:
            break;
        }
    }
    if (power_open) out.power_off.push_back({power_start, power_start + open_interval_days});
    if (sensors_open) out.sensors_off.push_back({sensors_start, sensors_start + open_interval_days});
    return out;
}

double ns_overlap(const std::vector<ns_interval>& intervals, double from, double to) {
    double sum = 0.0;
    // Each interval is added on its own, so intervals that overlap each other count twice.
    for (const ns_interval& i : intervals) sum += overlap(i.start, i.end, from, to);
    return sum;
}

std::vector<std::string> ns_report_lines(const prepared_template& prepared, const ns_table& table,
                                         bool with_total, ns_total_kind total_kind,
                                         const text_source& texts) {
    std::vector<std::string> lines = prepared.header;
    const std::vector<std::string> framed = framed_table_lines(table.grid);
    lines.insert(lines.end(), framed.begin(), framed.end());
    if (with_total) {
        const bool power = total_kind == ns_total_kind::power_off;
        lines.emplace_back();
        lines.push_back(texts.text(power ? text_id::ns_total_power_off : text_id::ns_total_abnormal));
        lines.push_back(duration_text(power ? table.power_off : table.abnormal, texts));
        lines.emplace_back();
    }
    lines.insert(lines.end(), prepared.footer.begin(), prepared.footer.end());
    return lines;
}

} // namespace tavlar
