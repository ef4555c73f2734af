/*
 * Prepares what a graph of the readings needs: title, axis ranges, ticks and labels, curve points,
 * the text under the cursor, and the period that results from zooming or panning. For short spans
 * graph_offset gives a whole day number that is subtracted from the x values, and the same offset
 * has to be passed to the axis style, the points, the readout and the period functions. Rows
 * without data pass through graph_value as an empty value, which breaks the curve and reads out as
 * "-". Nothing is kept between calls.
 */
#include "graph_axis.h"

#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tavlar {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string pad2(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// "d.MM.yyyy" of the period's own fields.
std::string title_date(int day, int month, int year) {
    return std::to_string(day) + "." + pad2(month) + "." + std::to_string(year);
}

std::string title_time(int hour, int minute) { return std::to_string(hour) + ":" + pad2(minute); }

// An instant made of the whole day of `date` and the time of day of `time`.
double date_and_time(double date, double time) { return std::floor(date) + (time - std::floor(time)); }

} // namespace

// The day factor is rounded to float before graph_value widens it, so day rates can differ from dv
// / 24 in the low digits.
float consumption_factor(archive_kind kind) {
    switch (kind) {
    case archive_kind::minute: return 60.0f;
    case archive_kind::hour: return 1.0f;
    default: return static_cast<float>(1.0 / 24.0);
    }
}

std::optional<double> graph_value(const table_row& row, archive_kind kind, graph_data data) {
    // Both fields have to be -1 for a row to count as having no data; one alone is taken as a
    // value.
    if (row.v == -1.0f && row.dv == -1.0f) return std::nullopt;
    if (data == graph_data::total) return row.v;
    return static_cast<double>(row.dv) * static_cast<double>(consumption_factor(kind));
}

text_id graph_unit(graph_data data, bool mass_units) {
    if (data == graph_data::consumption) return mass_units ? text_id::unit_tons_per_hour : text_id::unit_m3_per_hour;
    return mass_units ? text_id::unit_tons : text_id::unit_m3;
}

std::vector<std::string> graph_title_lines(const graph_title_texts& texts, std::int32_t serial,
                                           const std::string& description, const report_period& p) {
    std::vector<std::string> lines;
    lines.push_back(texts.kind_cap + texts.serial_phrase + std::to_string(serial));
    // An empty description drops its line, so the title has two or three lines.
    if (!description.empty()) lines.push_back(texts.description_label + ": " + description);
    lines.push_back(texts.interval_label + title_date(p.start_day, p.start_month, p.start_year) + ", " +
                    title_time(p.start_hour, p.start_minute) + " " + texts.to + " " +
                    title_date(p.end_day, p.end_month, p.end_year) + ", " + title_time(p.end_hour, p.end_minute));
    return lines;
}

// Later tests override earlier ones, so their order matters: a nonzero offset wins over the
// choices made from the dates.
time_axis_style time_axis_style_for(double s, double e, double offset) {
    time_axis_style style;
    const date_parts a = decode_date_time(s);
    const date_parts b = decode_date_time(e);
    if (a.year == b.year) {
        style.format = time_label_format::day_month;
        if (a.month == b.month) style.format = time_label_format::day;
        // The limit lies a few minutes above seven days, so a full week still gets times in its
        // labels. The second value is one minute expressed in days. A short span across New Year
        // does not reach this test and keeps the default style.
        if (std::fabs(s - e) < 7.005) style = {time_label_format::day_month_time, 1.0 / minutes_per_day};
    }
    if (offset != 0.0) style = {time_label_format::time, 1.0 / minutes_per_day};
    return style;
}

std::string time_label(double t, time_label_format format) {
    const date_parts p = decode_date_time(t);
    const std::string hm = pad2(p.hour) + ":" + pad2(p.minute);
    switch (format) {
    case time_label_format::date_full: return pad2(p.day) + "." + pad2(p.month) + "." + std::to_string(p.year);
    case time_label_format::day_month: return pad2(p.day) + "." + pad2(p.month);
    case time_label_format::day: return pad2(p.day);
    case time_label_format::day_month_time: return pad2(p.day) + "." + pad2(p.month) + "," + hm;
    default: return hm;
    }
}

// Returns the first round step that is no finer than increment and gives at most max_labels
// intervals. A span of one day with 10 labels passes over 120 minutes, which gives 12, and takes
// 180 minutes, which gives 8.
double time_tick_step(double increment, double span, int max_labels) {
    // Round steps in minutes, from a minute to a year.
    static constexpr std::array<double, 22> ladder{1,     2,     5,     10,    15,     30,     60,    120,
                                                   180,   360,   720,   1440,  2880,   7200,   10080, 20160,
                                                   43200, 86400, 129600, 259200, 525600, 1051200};
    const double labels = std::max(1, max_labels);
    double step = 0.0;
    for (double minutes : ladder) {
        step = minutes / minutes_per_day;
        // The small tolerance keeps a step that equals increment from being rejected over a
        // rounding error.
        if (step < increment * (1 - 1e-9)) continue;
        // Written as a negation so that a NaN span ends the search here instead of running through
        // all steps.
        if (!(span / step > labels)) return step;
    }
    // Spans of many years: 5, 10, 20, 50, 100 ... years.
    for (double decade = 1; decade < 1e5; decade *= 10) {
        for (double years : {5.0, 10.0, 20.0}) {
            step = years * decade * 365.0;
            if (!(span / step > labels)) return step;
        }
    }
    // Reached when even the longest step gives too many labels; that step is returned.
    return step;
}

graph_span graph_span_of(const report_period& period) {
    graph_span span{period.start_instant(), period.end_instant()};
    // A reversed period collapses to an empty span at its end, so the width is never negative.
    if (span.start > span.end) span.start = span.end;
    return span;
}

// Returns 0, meaning no shift, for spans of two days or more. Otherwise it is the day of the first
// row in the span: a first row at 45000.27 gives 45000, and x then starts at 0.27.
double graph_offset(const graph_span& span, const std::vector<table_row>& rows) {
    if (!(std::fabs(span.start - span.end) < 2.0)) return 0.0;
    // Rows ascend in time; rows before the span belong to a wider table than the span's.
    const auto first = std::lower_bound(rows.begin(), rows.end(), span.start - 1e-7,
                                        [](const table_row& r, double t) { return r.time < t; });
    return std::floor(first == rows.end() ? span.start : first->time);
}

axis_window value_axis_range(const std::vector<table_row>& rows, archive_kind kind, graph_data data) {
    double largest = 0.0;
    for (const table_row& row : rows) {
        const std::optional<double> v = graph_value(row, kind, data);
        if (v && std::isfinite(*v) && *v > largest) largest = *v;
    }
    // Leaves 5 percent of room above the curve, so 200 gives 210. Without a positive value the
    // range is 0..1, which keeps the axis from having zero height.
    return {0.0, largest > 0.0 ? 1.05 * largest : 1.0};
}

std::string value_label(double value, double tick_step, const std::string& unit) {
    int decimals = 0;
    if (tick_step > 0 && std::isfinite(tick_step)) {
        // Looks for the fewest decimals that show the tick step exactly, up to 6: 0.25 becomes 2.5
        // and then 25, so two decimals.
        while (decimals < 6) {
            const double scaled = tick_step * std::pow(10.0, decimals);
            if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
            ++decimals;
        }
    }
    if (std::fabs(value) < 0.5 * std::pow(10.0, -decimals)) value = 0.0; // no "-0" from rounding noise
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    // A number too long for the buffer leaves the text empty before the unit.
    std::string text(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
    return text + " " + unit;
}

// Fills two series: the curve, with NaN where a row has no data, and a zero line that bridges such
// gaps while the last known value is 0. Values 0, none, none, 0 give one zero line through all
// four x. Clearing keeps the vectors' capacity, so out can be reused cheaply.
void build_graph_points(const std::vector<table_row>& rows, archive_kind kind, graph_data data, double offset,
                        graph_points& out) {
    out.x.clear();
    out.y.clear();
    out.zero_gap_x.clear();
    out.zero_gap_y.clear();
    out.x.reserve(rows.size());
    out.y.reserve(rows.size());
    // Starting from 0 makes a gap at the very beginning count as lying on the zero line.
    double last = 0.0, previous_last = 0.0;
    bool previous_has = true;
    std::size_t gap_end = 0; // index of the last point already in zero_gap, 0 when none
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<double> v = graph_value(rows[i], kind, data);
        if (v) last = *v;
        const double x = rows[i].time - offset;
        out.x.push_back(x);
        out.y.push_back(v ? last : nan);
        // A segment touching a row without data, with the carried value 0 at both ends.
        if (i > 0 && (!v || !previous_has) && last == 0.0 && previous_last == 0.0) {
            // Starts a new run unless this segment continues the last one. The empty test is
            // needed because gap_end is 0 both for no run yet and for row 0.
            if (gap_end != i - 1 || out.zero_gap_x.empty()) {
                if (!out.zero_gap_x.empty()) {
                    // The NaN separates two runs, and its x lies between them so that the x values
                    // stay in ascending order.
                    out.zero_gap_x.push_back((out.zero_gap_x.back() + out.x[i - 1]) / 2);
                    out.zero_gap_y.push_back(nan);
                }
                out.zero_gap_x.push_back(out.x[i - 1]);
                out.zero_gap_y.push_back(0.0);
            }
            out.zero_gap_x.push_back(x);
            out.zero_gap_y.push_back(0.0);
            gap_end = i;
        }
        previous_has = v.has_value();
        previous_last = last;
    }
}

std::optional<graph_readout> readout_at(const std::vector<table_row>& rows, archive_kind kind, graph_data data,
                                        double offset, double x, const std::string& unit) {
    const double w = static_cast<float>(kind_unit(kind));
    for (const table_row& row : rows) {
        // Takes the first row less than half a unit away from x. The comparison is negated so that
        // a NaN x matches no row.
        if (!(std::fabs(row.time - offset - x) < w / 2)) continue;
        graph_readout out;
        out.x = row.time - offset;
        out.value = graph_value(row, kind, data);
        if (!out.value) {
            // A row without data still returns a readout, unlike an x that is near no row.
            out.text = "-";
            return out;
        }
        const date_parts p = decode_date_time(row.time);
        out.text = pad2(p.day) + "." + pad2(p.month) + "." + std::to_string(p.year);
        // Day rows show the date alone; hour rows add ",14" and minute rows ",14:05".
        if (kind == archive_kind::minute) out.text += "," + pad2(p.hour) + ":" + pad2(p.minute);
        if (kind == archive_kind::hour) out.text += "," + pad2(p.hour);
        out.text += "  " + fixed_point_text(*out.value, 1) + " " + unit;
        return out;
    }
    return std::nullopt;
}

std::string readout_text(const std::vector<table_row>& rows, archive_kind kind, graph_data data, double offset,
                         double x, const std::string& unit) {
    const std::optional<graph_readout> r = readout_at(rows, kind, data, offset, x, unit);
    return r ? r->text : std::string();
}

free_period zoomed_period(const free_period& current, axis_window w, double offset) {
    const double min = w.min + offset, max = w.max + offset;
    if (!std::isfinite(min) || !std::isfinite(max)) return current;
    free_period p;
    // A value up to about 1 holds a time of day but no usable date, so the day comes from the
    // current period: 0.5 gives noon on the current start day.
    p.start = date_and_time(min > 1.0001 ? min : current.start, min);
    p.end = date_and_time(max > 1.0001 ? max : current.end, max);
    return p;
}

free_period panned_period(const free_period& current, axis_window w, double offset) {
    double min = w.min + offset, max = w.max + offset;
    if (!std::isfinite(min) || !std::isfinite(max)) return current;
    if (min < 0) {
        // max has to move before min is reset, as it needs the old min. A window of -3..7 becomes
        // 0..10 and keeps its width.
        max -= min;
        min = 0;
    }
    return {min, max};
}

free_period whole_archive_period(const free_period& current, double first, double last) {
    // A bound of 0 means the archive gave no instant, and that end of the current period stays.
    return {first != 0 ? first : current.start, last != 0 ? last : current.end};
}

} // namespace tavlar
