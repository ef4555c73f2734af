// Abnormal situations: the events of the reporting period as a table, the
// time the device was off or disturbed, and the intervals the workbook uses.
#pragma once

#include "archive_events.h"
#include "core_texts.h"
#include "date_time.h"
#include "report_template.h"
#include "text_report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavlar {

struct ns_table {
    text_grid grid;         // "Time", "Event"; one empty row when nothing is shown
    std::vector<double> times; // per event row: its instant, negative when its date is unknown
    double power_off = 0.0; // P: days the device was off within the period
    double abnormal = 0.0;  // A: days it was off or its sensors disconnected
};

// Which total the abnormal-situations report closes with.
enum class ns_total_kind { abnormal = 0, power_off = 1 };

// The events of the period whose kind the filter bits show, and the totals.
ns_table build_ns_table(const std::vector<ns_event>& events, const report_period& period,
                        std::uint8_t filter, const text_source& texts, const std::string& date_pattern);

// A span of days as "d days, h hours, m minutes " (leading zero parts left out).
std::string duration_text(double days, const text_source& texts);

struct ns_interval {
    double start = 0.0;
    double end = 0.0;
};

struct ns_interval_lists {
    std::vector<ns_interval> power_off;
    std::vector<ns_interval> sensors_off;
};

// Power-off and sensors-off intervals of the event list; an interval still
// open after the last event ends a million days after its start.
ns_interval_lists ns_intervals(const std::vector<ns_event>& events);

// Summed overlap of the intervals with the window [from, to], in days.
double ns_overlap(const std::vector<ns_interval>& intervals, double from, double to);

// The abnormal-situations text report: header lines, the framed table, the
// chosen total when asked for, footer lines.
std::vector<std::string> ns_report_lines(const prepared_template& prepared, const ns_table& table,
                                         bool with_total, ns_total_kind total_kind,
                                         const text_source& texts);

} // namespace tavlar
