// How a printed text report falls into pages: each page holds the lines that
// fit, and a page that starts among the table's rows first repeats the
// table's heading (top border, headings, separator).
#pragma once

#include <cstddef>
#include <vector>

namespace tavlar {

// Where a report's framed table stands among its lines; none for a text
// without a table (a printed selection).
struct table_heading {
    std::size_t first = 0; // the top border's line
    std::size_t count = 0; // heading lines (0: no heading is repeated)
    std::size_t end = 0;   // one past the table's bottom border
};

// Line numbers per page (a repeated heading's lines included). A page holds
// at least one line of its own besides a repeated heading.
std::vector<std::vector<std::size_t>> paginate_lines(std::size_t line_count, std::size_t lines_per_page,
                                                     const table_heading& heading);

// The heading of a report of header lines, a framed grid and footer lines.
table_heading framed_table_heading(std::size_t header_lines, std::size_t framed_lines);

} // namespace tavlar
