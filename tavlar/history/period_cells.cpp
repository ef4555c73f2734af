/*
 * Groups readings into fixed-size blocks of cells and converts cells to and from fixed-width
 * hexadecimal text. period_collector opens a period when a reading falls outside the latest one,
 * then writes the cell by its index. pack_cells and unpack_cells share one layout of 8, 4, 2 and 2
 * digits, so a change in one must be made in the other.
 */
#include "period_cells.h"

#include "archive_model.h"
#include "history_time.h"

#include <algorithm>

namespace tavlar::history {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Highest digit first, with leading zeros: 26 in 4 digits gives 001a. Bits above the given digits
// are dropped.
void put_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += hex_digits[(value >> shift) & 15];
}

// Digit values; 16 marks a character that is no lower-case hexadecimal digit.
constexpr std::array<std::uint8_t, 256> digit_values = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(16);
    for (int c = 0; c < 10; ++c) t[static_cast<std::size_t>('0' + c)] = static_cast<std::uint8_t>(c);
    for (int c = 0; c < 6; ++c) t[static_cast<std::size_t>('a' + c)] = static_cast<std::uint8_t>(10 + c);
    return t;
}();

// The model of a year unpacks some 600 000 cells: no branch a digit.
std::uint32_t get_hex(const char* text, int digits, std::uint8_t& bad) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t d = digit_values[static_cast<unsigned char>(text[i])];
        // Valid digits stay below 16, so bit 4 is set by the first bad character and remains set
        // over later calls.
        bad |= d;
        value = value << 4 | (d & 15u);
    }
    return value;
}

constexpr std::size_t digits_per_cell = 16;

} // namespace

void period_collector::add(std::int64_t at, const arc_cell& cell) {
    // A reading closes the interval before it: it belongs to the period with
    // start < at <= end.
    if (periods_.empty() || at <= periods_.back().start || at > end_) {
        // The test above looks at the latest period alone, so a reading that goes back in time
        // would open a second entry for its period.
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
        // The unsigned cast keeps the bits of a negative counter: -1 is written as ffffffff and
        // read back as -1.
        put_hex(out, static_cast<std::uint32_t>(c.counter), 8);
        put_hex(out, c.value, 4);
        put_hex(out, c.flags, 2);
        put_hex(out, c.present, 2);
    }
    return out;
}

bool unpack_cells(std::string_view text, std::span<arc_cell> cells) {
    // This length check bounds the pointer reads below.
    if (text.size() != cells.size() * digits_per_cell) return false;
    std::uint8_t bad = 0;
    const char* at = text.data();
    for (arc_cell& c : cells) {
        c.counter = static_cast<std::int32_t>(get_hex(at, 8, bad));
        c.value = static_cast<std::uint16_t>(get_hex(at + 8, 4, bad));
        c.flags = static_cast<std::uint8_t>(get_hex(at + 12, 2, bad));
        c.present = static_cast<std::uint8_t>(get_hex(at + 14, 2, bad));
        at += digits_per_cell;
    }
    // The cells have been overwritten even when this returns false.
    return (bad & 16) == 0;
}

} // namespace tavlar::history
