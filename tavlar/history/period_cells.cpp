#include "period_cells.h"

#include "archive_model.h"
#include "history_time.h"

#include <algorithm>

namespace tavlar::history {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void put_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex_digits[(value >> shift) & 15];
}

bool get_hex(std::string_view text, std::size_t& at, int digits, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
        const char c = text[at];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

constexpr std::size_t digits_per_cell = 16;

} // namespace

void period_collector::add(std::int64_t at, const arc_cell& cell) {
    // A reading closes the interval before it: it belongs to the period with
    // start < at <= end.
    if (periods_.empty() || at <= periods_.back().start || at > end_) {
        period_cells& p = periods_.emplace_back();
        p.start = period_start_of_reading(kind_, at);
        p.cells.fill(absent_cell);
        end_ = period_end(kind_, p.start);
    }
    const int k = cell_index(kind_, periods_.back().start, at);
    if (k >= 0 && k < cells_per_block(kind_)) periods_.back().cells[static_cast<std::size_t>(k)] = cell;
}

std::string pack_cells(std::span<const arc_cell> cells) {
    std::string out;
    out.reserve(cells.size() * digits_per_cell);
    for (const arc_cell& c : cells) {
        put_hex(out, static_cast<std::uint32_t>(c.counter), 8);
        put_hex(out, c.value, 4);
        put_hex(out, c.flags, 2);
        put_hex(out, c.present, 2);
    }
    return out;
}

bool unpack_cells(std::string_view text, std::span<arc_cell> cells) {
    if (text.size() != cells.size() * digits_per_cell) return false;
    std::size_t at = 0;
    for (arc_cell& c : cells) {
        std::uint32_t counter = 0, aux = 0, flags = 0, present = 0;
        if (!get_hex(text, at, 8, counter) || !get_hex(text, at, 4, aux) || !get_hex(text, at, 2, flags) ||
            !get_hex(text, at, 2, present))
            return false;
        c = arc_cell{static_cast<std::int32_t>(counter), static_cast<std::uint16_t>(aux),
                     static_cast<std::uint8_t>(flags), static_cast<std::uint8_t>(present)};
    }
    return true;
}

} // namespace tavlar::history
