/*
 * Builds the rows of an archive report together with their text cells and totals. The builder
 * writes the headings, walks the blocks of the archive kind and hands each instant to row, which
 * looks up the cells before, at and after it. The histogram comes last because it is scaled to the
 * largest increment of all rows. Text and data grow in step: grid[0] is the heading and rows[i]
 * belongs to grid[i + 1]. References to the archive and the request are kept, so both must outlive
 * the builder, and build moves the result out, so it can run only once.
 */
#include "report_table.h"

#include "number_text.h"

#include <algorithm>
#include <cmath>

namespace tavlar {
namespace {

class table_builder {
public:
    table_builder(const tarchive_g3& archive, const table_request& request)
        : a_(archive), r_(request), t_(*request.texts), u_(kind_unit(request.kind)),
          mass_(archive.mass_units(request.kind)), start_(request.period.start_instant()),
          end_(request.period.end_instant()) {
        out_.columns = layout_columns(request.options);
        const std::size_t expected = archive.block_count(request.kind) *
                                     static_cast<std::size_t>(cells_per_block(request.kind));
        out_.rows.reserve(std::min(expected, max_table_rows));
        out_.grid.reserve(std::min(expected, max_table_rows) + 1);
    }

    report_table build() {
        write_headings();
        switch (r_.kind) {
        case archive_kind::minute: walk(a_.hours()); break;
        case archive_kind::hour: walk(a_.days()); break;
        case archive_kind::day: walk(a_.months()); break;
        }
        draw_histogram();
        if (out_.rows.empty()) out_.grid.emplace_back(out_.grid[0].size());
        return std::move(out_);
    }

private:
    void write_headings() {
        const table_columns& c = out_.columns;
        // Notes is the last column, so its index plus one is the width that row later takes from
        // grid[0].
        std::vector<std::string> h(static_cast<std::size_t>(c.notes + 1));
        h[c.date] = t_.text(r_.kind == archive_kind::day ? text_id::head_date : text_id::head_date_time);
        if (c.v >= 0) {
            const bool delta = r_.options.v_mode == v_column_mode::delta;
            h[c.v] = t_.text(delta ? (mass_ ? text_id::head_v_delta_tons : text_id::head_v_delta_m3)
                                   : (mass_ ? text_id::head_v_total_tons : text_id::head_v_total_m3));
        }
        if (c.q >= 0) h[c.q] = t_.text(mass_ ? text_id::head_q_tons : text_id::head_q_m3);
        if (c.histogram >= 0) h[c.histogram] = t_.text(text_id::head_histogram);
        h[c.notes] = t_.text(text_id::head_notes);
        out_.grid.push_back(std::move(h));
    }

    bool in_period(double t) const { return in_instants(start_, end_, t); }

    // True when one of the block's sample instants lies in the period.
    bool touches_period(double t0, int days) const {
        // This tests the block as a whole; row tests each instant again, so a block accepted here
        // can still add no rows.
        switch (r_.kind) {
        case archive_kind::minute:
            for (int k = 0; k <= 59; ++k)
                if (in_period(t0 + k / (59.0 * 24.0))) return true;
            return false;
        case archive_kind::hour:
            for (int k = 0; k <= 23; ++k)
                if (in_period(t0 + k / 23.0)) return true;
            return false;
        default:
            for (int k = 0; k < days; ++k)
                if (in_period(t0 + k)) return true;
            return false;
        }
    }

    template <class Block> void walk(const std::vector<Block>& blocks) {
        double previous_start = 0.0;
        for (std::size_t i = 0; i < blocks.size() && !out_.truncated; ++i) {
            if (r_.progress) r_.progress(i, blocks.size());
            const Block& b = blocks[i];
            if (!b.valid) continue;
            const double t0 = block_start(b);
            // The comparison is with the last valid block, so an invalid one between two equal
            // starts does not hide the repeat.
            const bool duplicate = t0 == previous_start;
            previous_start = t0;
            int rows = cells_per_block(r_.kind);
            // A month block is walked over its real length, so February gets no row for day 30.
            if constexpr (std::is_same_v<Block, month_block>) rows = days_in_month(b.year, b.month);
            if (duplicate || !touches_period(t0, rows)) continue;
            for (int k = 0; k < rows && !out_.truncated; ++k) row(t0 + k * u_);
        }
    }

    std::string date_column(double t) const {
        const date_parts p = decode_date_time(t);
        std::string s = format_date(t, r_.date_pattern);
        if (r_.kind == archive_kind::minute) s += ", " + two_digits(p.hour) + ":" + two_digits(p.minute);
        if (r_.kind == archive_kind::hour) s += ", " + two_digits(p.hour);
        return s;
    }

    void row(double t) {
        const arc_cell prev = a_.find_cell(r_.kind, t - u_);
        const arc_cell next = a_.find_cell(r_.kind, t + u_);
        const float p = cell_value(prev, mass_, r_.scale);
        if (!in_period(t)) return;
        // Tested after the period, so truncated is set only when a further row was due; a table of
        // exactly max_table_rows rows is not marked.
        if (out_.rows.size() == max_table_rows) {
            out_.truncated = true;
            return;
        }
        const table_columns& c = out_.columns;
        std::vector<std::string> cells(out_.grid[0].size());
        table_row data;
        data.time = t;
        cells[c.date] = date_column(t);
        const arc_cell cur = a_.find_cell(r_.kind, t);
        // The flags come from the cell one step later than the value.
        cells[c.notes] = note_text(cur.present, next.flags, t_);
        if (c.v >= 0) cells[c.v] = "-";
        if (c.q >= 0) cells[c.q] = "-";
        // A row without data is still added, with dashes and the defaults of table_row, but leaves
        // the totals untouched.
        if (!is_absent(cur) && !(next.flags & S5_CELL_NO_DATA)) {
            const float v = cell_value(cur, mass_, r_.scale);
            report_totals& tot = out_.totals;
            // A negative first_value means that no row with data has been seen yet; last_value is
            // overwritten by each later one.
            if (tot.first_value < 0) {
                tot.first_value = v;
                tot.first_time = t;
            }
            tot.last_value = v;
            tot.last_time = t;
            data.v = v;
            // With a negative p there is no previous value to subtract, so the increment is 0
            // rather than the whole reading.
            data.dv = p >= 0 ? static_cast<float>(std::fabs(static_cast<double>(v) - p)) : 0.0f;
            data.flags = next.flags;
            if (c.v >= 0)
                cells[c.v] = fixed_point_text(r_.options.v_mode == v_column_mode::delta ? data.dv : v, 2);
            if (c.q >= 0) {
                // Scales the increment to one hour: 0.5 in a minute gives 30, 48 in a day gives 2.
                const double q = r_.kind == archive_kind::minute ? data.dv * 60.0
                                 : r_.kind == archive_kind::hour ? data.dv
                                                                 : data.dv / 24.0;
                cells[c.q] = fixed_point_text(q, 2);
            }
        }
        out_.grid.push_back(std::move(cells));
        out_.rows.push_back(data);
    }

    void draw_histogram() {
        const int w = r_.options.histogram_width;
        const int col = out_.columns.histogram;
        if (w <= 0 || col < 0) return;
        double m = -1.0;
        for (const table_row& row : out_.rows)
            if (row.dv >= 0 && row.dv > m) m = row.dv;
        // With no positive increment the cells stay empty, which also avoids a division by zero
        // below.
        if (m <= 0) return;
        for (std::size_t i = 0; i < out_.rows.size(); ++i) {
            const float dv = out_.rows[i].dv;
            if (dv <= 0) continue;
            // Halves go to the even neighbour (the default rounding mode).
            const auto n = static_cast<std::size_t>(std::nearbyint(static_cast<double>(dv) * w / m));
            // The largest increment gets w marks; with w = 20 and m = 8, an increment of 3 gives
            // 7.5 and so 8 marks.
            out_.grid[i + 1][col] = std::string(n, '#');
        }
    }

    const tarchive_g3& a_;
    const table_request& r_;
    const text_source& t_;
    const double u_;
    const bool mass_;
    const double start_, end_; // the period's instants
    report_table out_;
};

} // namespace

table_columns layout_columns(const table_options& options) {
    table_columns c;
    // Column 0 is left for the date. With no V column, Q on and no histogram, Q is 1 and notes 2.
    int next = 1;
    if (options.v_mode != v_column_mode::none) c.v = next++;
    if (options.q_column) c.q = next++;
    if (options.histogram_width > 0) c.histogram = next++;
    c.notes = next;
    return c;
}

report_table build_table(const tarchive_g3& archive, const table_request& request) {
    return table_builder(archive, request).build();
}

std::string note_text(std::uint8_t present, std::uint8_t next_flags, const text_source& texts) {
    // Missing data outranks the partial flags, which are then not shown.
    if (present == 0 || (next_flags & S5_CELL_NO_DATA)) return texts.text(text_id::note_no_data);
    const bool powered = next_flags & S5_CELL_PART_POWERED;
    const bool sensors = next_flags & S5_CELL_PART_SENSORS;
    if (powered && sensors) return "0; 1";
    if (powered) return "0";
    if (sensors) return "1";
    return {};
}

} // namespace tavlar
