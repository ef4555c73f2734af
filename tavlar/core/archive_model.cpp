#include "archive_model.h"

#include "date_time.h"

#include <algorithm>
#include <cmath>

namespace tavlar {
namespace {

constexpr double cell_tolerance = 1e-6; // days

template <class Block> struct block_traits;

// How far from an instant a block's first cell may lie for the block to be
// searched; widest is the largest window of the kind, for narrowing by start.
template <> struct block_traits<hour_block> {
    static constexpr archive_kind kind = archive_kind::minute;
    static constexpr double widest = 61.0 / 1440.0;
    static double window(const hour_block&) { return widest; }
};
template <> struct block_traits<day_block> {
    static constexpr archive_kind kind = archive_kind::hour;
    static constexpr double widest = 1.0 + 1.0 / 24.0;
    static double window(const day_block&) { return widest; }
};
template <> struct block_traits<month_block> {
    static constexpr archive_kind kind = archive_kind::day;
    static constexpr double widest = 32.0;
    static double window(const month_block& b) { return days_in_month(b.year, b.month) + 1.0; }
};

template <class Block> void sort_any(std::vector<Block>& blocks) {
    // An insertion sort that moves a block left until it "goes after" its left
    // neighbour (valid, and the neighbour invalid or earlier) reverses the
    // order of equal keys; reversing first and sorting stably gives the same.
    std::reverse(blocks.begin(), blocks.end());
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        if (!a.valid || !b.valid) return !a.valid && b.valid;
        return block_start(a) < block_start(b);
    });
}

template <class Block> void index_starts(const std::vector<Block>& blocks, std::size_t& first_valid,
                                         std::vector<double>& starts) {
    first_valid = 0;
    while (first_valid < blocks.size() && !blocks[first_valid].valid) ++first_valid;
    starts.clear();
    for (std::size_t i = first_valid; i < blocks.size(); ++i) starts.push_back(block_start(blocks[i]));
}

} // namespace

double block_start(const hour_block& b) {
    return safe_date(b.year, b.month, b.day) + b.hour / 24.0;
}
double block_start(const day_block& b) { return safe_date(b.year, b.month, b.day); }
double block_start(const month_block& b) { return safe_date(b.year, b.month, 1); }

double block_end(const hour_block& b) { return block_start(b) + 1.0 / 24.0; }
double block_end(const day_block& b) { return block_start(b) + 1.0; }
double block_end(const month_block& b) { return block_start(b) + days_in_month(b.year, b.month); }

void sort_blocks(std::vector<hour_block>& blocks) { sort_any(blocks); }
void sort_blocks(std::vector<day_block>& blocks) { sort_any(blocks); }
void sort_blocks(std::vector<month_block>& blocks) { sort_any(blocks); }

float cell_value(const arc_cell& cell, bool mass_units, std::uint8_t scale) {
    const double x = cell.counter;
    if (mass_units) return static_cast<float>(x / 1000.0);
    if (scale == 10) return static_cast<float>(x);
    return static_cast<float>(x / std::pow(10.0, scale));
}

tarchive_g3::tarchive_g3(const archive_descriptors& descriptors, std::vector<month_block> months,
                         std::vector<day_block> days, std::vector<hour_block> hours)
    : descriptors_(descriptors), months_(std::move(months)), days_(std::move(days)),
      hours_(std::move(hours)) {
    sort_blocks(months_);
    sort_blocks(days_);
    sort_blocks(hours_);
    index_starts(months_, month_index_.first_valid, month_index_.starts);
    index_starts(days_, day_index_.first_valid, day_index_.starts);
    index_starts(hours_, hour_index_.first_valid, hour_index_.starts);
}

std::size_t tarchive_g3::block_count(archive_kind kind) const {
    switch (kind) {
    case archive_kind::minute: return hours_.size();
    case archive_kind::hour: return days_.size();
    default: return months_.size();
    }
}

bool tarchive_g3::mass_units(archive_kind kind) const {
    const archive_descriptor& d = kind == archive_kind::minute ? descriptors_.minute
                                  : kind == archive_kind::hour ? descriptors_.hour
                                                               : descriptors_.day;
    return (d.units & 0x04) != 0;
}

template <class Block>
arc_cell tarchive_g3::find_in(const std::vector<Block>& blocks, const start_index& index,
                              double t) const {
    constexpr archive_kind kind = block_traits<Block>::kind;
    const double u = kind_unit(kind);
    const int cells = cells_per_block(kind);
    // Blocks are sorted by start, so only those whose start lies within the
    // widest window of t (plus a margin for rounding) can answer; the exact
    // tests below decide, in the same order as a scan of the whole array would.
    const double reach = block_traits<Block>::widest + u;
    const auto lo = std::lower_bound(index.starts.begin(), index.starts.end(), t - reach - u);
    for (auto it = lo; it != index.starts.end() && *it <= t + reach; ++it) {
        const Block& b = blocks[index.first_valid + static_cast<std::size_t>(it - index.starts.begin())];
        const double c = *it + u;
        if (!(std::fabs(c - t) < block_traits<Block>::window(b))) continue;
        // The cell nearest to t, the lower index on a tie.
        const double x = (t - c) / u;
        int k = static_cast<int>(std::clamp(std::floor(x), 0.0, static_cast<double>(cells - 1)));
        if (k + 1 < cells && std::fabs(c + (k + 1) * u - t) < std::fabs(c + k * u - t)) ++k;
        const arc_cell& cell = b.cells[k];
        if (cell.present && !(cell.flags & S5_CELL_NO_DATA) && std::fabs(c + k * u - t) < cell_tolerance)
            return cell;
    }
    return absent_cell;
}

arc_cell tarchive_g3::find_cell(archive_kind kind, double t) const {
    switch (kind) {
    case archive_kind::minute: return find_in(hours_, hour_index_, t);
    case archive_kind::hour: return find_in(days_, day_index_, t);
    default: return find_in(months_, month_index_, t);
    }
}

time_range tarchive_g3::archive_time_range(double now) const {
    double first = 1'000'000.0, last = -1.0;
    auto widen = [&](const auto& blocks) {
        for (const auto& b : blocks) {
            if (!b.valid) continue;
            first = std::min(first, block_start(b));
            last = std::max(last, block_end(b));
        }
    };
    widen(months_);
    widen(days_);
    widen(hours_);
    if (last < 0) return {now, now};
    return {first, last};
}

} // namespace tavlar
