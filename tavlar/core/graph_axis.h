// What the graph view draws, without widgets: the values of the table rows, the
// title lines, the labels and ranges of both axes, the mouse read-out, and how
// zoom, pan and undo-zoom turn an axis window into a new free period.
#pragma once

#include "archive_kind.h"
#include "core_texts.h"
#include "date_time.h"
#include "report_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlar {

// What the graph shows of a row (the items of the data-type choice).
enum class graph_data : std::uint8_t { consumption = 0, total = 1 };

// The factor from a row's increment to consumption per hour: 60, 1 or 1/24 (as a float).
float consumption_factor(archive_kind kind);

// The graph value of a row, or nothing when the row has no data (V and dV both -1).
std::optional<double> graph_value(const table_row& row, archive_kind kind, graph_data data);

// The unit of the left axis and the read-out: per hour for consumption, tons or m3.
text_id graph_unit(graph_data data, bool mass_units);

// Texts the title is made of, in the current language.
struct graph_title_texts {
    std::string kind_cap;          // "Часовой"
    std::string serial_phrase;     // " архив стационарного расходомера ... Серийный номер: "
    std::string description_label; // "Описание прибора"
    std::string interval_label;    // "Временной интервал: "
    std::string to;                // "до"
};

// The title lines: kind and serial, the description when there is one, the interval.
std::vector<std::string> graph_title_lines(const graph_title_texts& texts, std::int32_t serial,
                                           const std::string& description, const report_period& period);

// Label formats of the time axis.
enum class time_label_format : std::uint8_t { date_full, day_month, day, day_month_time, time };

// Labels of the time axis and the smallest step between two of them, in days.
struct time_axis_style {
    time_label_format format = time_label_format::date_full;
    double increment = 1.0;
};

// The label format of a period [s, e] whose x values are counted from `offset`.
time_axis_style time_axis_style_for(double s, double e, double offset);

// A label of the time axis for instant t ("dd.mm.yyyy", "dd.mm", "dd", "dd.mm,hh:mm", "hh:mm").
std::string time_label(double t, time_label_format format);

// The step between time labels: the smallest step of a ladder of round steps
// (minutes, hours, days, weeks, months, years) that is at least `increment` and
// gives at most `max_labels` labels over `span` days.
double time_tick_step(double increment, double span, int max_labels);

// The start and end of the graph's period: those of the reporting period, the
// start moved to the end when it lies after it.
struct graph_span {
    double start = 0.0, end = 0.0;
};
graph_span graph_span_of(const report_period& period);

// Whole days subtracted from every x value: 0, or for a span under 2 days the
// day of the first table row in the span (of the span's start when there is none).
double graph_offset(const graph_span& span, const std::vector<table_row>& rows);

// A range of an axis.
struct axis_window {
    double min = 0.0, max = 0.0;
};

// The left axis: 0 to 1.05 times the largest value of the rows with data; 0 to 1
// when that is 0 (a range of zero height would draw nothing).
axis_window value_axis_range(const std::vector<table_row>& rows, archive_kind kind, graph_data data);

// A label of the left axis: the value with the decimals the tick step needs, a blank, the unit.
std::string value_label(double value, double tick_step, const std::string& unit);

// The points of the graph. Rows without data are NaN in `y`, so the line breaks
// there. Where a gap runs along the zero line (the last value before it, carried
// through the gap, is 0) `zero_gap` holds those segments, NaN between them, for
// the thin black line drawn when the zero line lies in the lower fifth.
struct graph_points {
    std::vector<double> x, y;
    std::vector<double> zero_gap_x, zero_gap_y;
};

// Fills `out` (its buffers are reused) with the points of the rows.
void build_graph_points(const std::vector<table_row>& rows, archive_kind kind, graph_data data, double offset,
                        graph_points& out);

// The row under an axis value x: where its point lies and how it reads.
struct graph_readout {
    double x = 0.0;              // the row's time as an axis value
    std::optional<double> value; // none for a row without data
    // "-" for a row without data, else "dd.mm.yyyy,hh:mm  " (minute), "dd.mm.yyyy,hh  "
    // (hour) or "dd.mm.yyyy  " (day), the value with 1 decimal, a blank and the unit.
    std::string text;
};

// The first row within half a unit of x, if any.
std::optional<graph_readout> readout_at(const std::vector<table_row>& rows, archive_kind kind, graph_data data,
                                        double offset, double x, const std::string& unit);

// The read-out text for x: that of readout_at, empty when no row is near.
std::string readout_text(const std::vector<table_row>& rows, archive_kind kind, graph_data data, double offset,
                         double x, const std::string& unit);

// The free period of the display parameters, as instants (date plus time of day).
struct free_period {
    double start = 0.0, end = 0.0;
};

// The free period after a zoom to window w (axis values counted from `offset`):
// the times follow the window; a date only when the window's end lies past day 1.
free_period zoomed_period(const free_period& current, axis_window w, double offset);

// The free period after a pan to window w: the window moved right as far as
// needed so that it does not start before day 0. A window that is not finite
// leaves the period as it is.
free_period panned_period(const free_period& current, axis_window w, double offset);

// The free period of undo-zoom: the archive's time range, each end only when it is known (not 0).
free_period whole_archive_period(const free_period& current, double first, double last);

} // namespace tavlar
