// The readings of one period (an hour of minutes, a day of hours, a month of
// days) as the cells of one block: how the store keeps them packed in one row
// a period beside the row a reading, so a year reads as some thousand rows
// instead of half a million.
#pragma once

#include "archive_kind.h"

#include <surelcom.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavlar::history {

struct period_cells {
    std::int64_t start = 0;               // minute instant the period starts
    std::array<arc_cell, 60> cells{};     // the first cells_per_block(kind) are the period's
};

// Groups readings handed over in instant order into their periods; a cell no
// reading fills stays absent.
class period_collector {
public:
    explicit period_collector(archive_kind kind) : kind_(kind) {}
    void add(std::int64_t at, const arc_cell& cell);
    std::vector<period_cells>& periods() { return periods_; }

private:
    archive_kind kind_;
    std::int64_t end_ = 0;
    std::vector<period_cells> periods_;
};

// Cells as text, 16 hexadecimal digits a cell (counter, aux, flags, present):
// the one form both back ends store and return the same way.
std::string pack_cells(std::span<const arc_cell> cells);
// False when the text is not exactly cells.size() packed cells.
bool unpack_cells(std::string_view text, std::span<arc_cell> cells);

} // namespace tavlar::history
