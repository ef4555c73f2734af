/*
 * Plans pages as lists of line numbers, without touching the text; framed_table_heading gives the
 * position of the heading that paginate_lines repeats.
 */
#include "print_pages.h"

#include <algorithm>

namespace tavlar {

std::vector<std::vector<std::size_t>> paginate_lines(std::size_t line_count, std::size_t lines_per_page,
                                                     const table_heading& heading) {
    std::vector<std::vector<std::size_t>> pages;
    const std::size_t per_page = std::max<std::size_t>(lines_per_page, 1);
    const std::size_t heading_end = heading.first + heading.count;
    // The heading is repeated only when a page keeps room for a line of its own.
    const bool repeat = heading.count > 0 && heading.count < per_page;
    std::size_t next = 0;
    while (next < line_count) {
        std::vector<std::size_t> page;
        if (repeat && !pages.empty() && next >= heading_end && next < heading.end)
            for (std::size_t k = heading.first; k < heading_end; ++k) page.push_back(k);
        while (page.size() < per_page && next < line_count) page.push_back(next++);
        pages.push_back(std::move(page));
    }
    return pages;
}

table_heading framed_table_heading(std::size_t header_lines, std::size_t framed_lines) {
    return {header_lines, framed_lines >= 3 ? std::size_t{3} : std::size_t{0}, header_lines + framed_lines};
}

} // namespace tavlar
