// The viewer's archive model: the three block arrays of an image, sorted, and
// the questions the views ask of them (which cell stands for an instant, what
// it is worth, which time the archive covers).
#pragma once

#include "archive_kind.h"

#include <surelcom.h>

#include <cstdint>
#include <vector>

namespace tavlar {

// Start of a block: its date (and hour), as a day count.
double block_start(const hour_block& b);
double block_start(const day_block& b);
double block_start(const month_block& b);

// End of a block: start + an hour, a day, or days_in_month days.
double block_end(const hour_block& b);
double block_end(const day_block& b);
double block_end(const month_block& b);

// Orders blocks as the views expect: invalid blocks first, then valid ones by
// ascending start; of two valid blocks with the same start the later one in
// the array comes first (the order an insertion sort with that rule gives).
void sort_blocks(std::vector<hour_block>& blocks);
void sort_blocks(std::vector<day_block>& blocks);
void sort_blocks(std::vector<month_block>& blocks);

// The cell find_cell answers when no block holds the instant: reading -1,
// flags 0, not present.
constexpr arc_cell absent_cell = {-1, 0, 0, 0};

// True for the absent cell's bytes (any cell that is not present).
inline bool is_absent(const arc_cell& c) { return c.present == 0; }

// A cell's reading in cubic metres or tons, as a 32-bit float: /1000 in tons,
// else /10^scale (scale 10 leaves the reading unscaled).
float cell_value(const arc_cell& cell, bool mass_units, std::uint8_t scale);

struct time_range {
    double first = 0.0;
    double last = 0.0;
};

// The image's three archives, sorted when the model is made.
class tarchive_g3 {
public:
    tarchive_g3() = default;
    // Takes the arrays as the library filled them and sorts them.
    tarchive_g3(const archive_descriptors& descriptors, std::vector<month_block> months,
                std::vector<day_block> days, std::vector<hour_block> hours);

    // The descriptors the arrays were read with, and the sorted arrays.
    const archive_descriptors& descriptors() const { return descriptors_; }
    const std::vector<month_block>& months() const { return months_; }
    const std::vector<day_block>& days() const { return days_; }
    const std::vector<hour_block>& hours() const { return hours_; }
    // Number of blocks of a kind.
    std::size_t block_count(archive_kind kind) const;

    // True when the archive of the kind counts in tons (bit 2 of its units flag).
    bool mass_units(archive_kind kind) const;

    // The intact cell of a kind's archive that holds the reading at instant t,
    // searching blocks in sorted order; absent_cell when none does.
    arc_cell find_cell(archive_kind kind, double t) const;

    // Earliest start and latest end over the valid blocks of all kinds; `now`
    // at both ends when there is no valid block.
    time_range archive_time_range(double now) const;

private:
    // Start of each valid block of a kind, ascending, and where they begin.
    struct start_index {
        std::size_t first_valid = 0;
        std::vector<double> starts;
    };
    template <class Block>
    arc_cell find_in(const std::vector<Block>& blocks, const start_index& index, double t) const;

    archive_descriptors descriptors_{};
    std::vector<month_block> months_;
    std::vector<day_block> days_;
    std::vector<hour_block> hours_;
    start_index month_index_, day_index_, hour_index_;
};

} // namespace tavlar
