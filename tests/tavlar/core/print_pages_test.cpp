// Pages of a printed report: the heading repeats where a page starts among
// the table's rows, and nowhere else.
#include "print_pages.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

using pages = std::vector<std::vector<std::size_t>>;

TEST(PrintPages, TheHeadingRepeatsOnPagesThatStartAmongTheRows) {
    // Lines 0-1 header, 2-4 heading, 5-9 rows, 10 bottom border, 11-12 footer.
    const table_heading h = framed_table_heading(2, 9);
    EXPECT_EQ(h.first, 2u);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.end, 11u);
    const struct {
        std::size_t per_page;
        pages want;
    } cases[] = {
        {13, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
        {6, {{0, 1, 2, 3, 4, 5}, {2, 3, 4, 6, 7, 8}, {2, 3, 4, 9, 10, 11}, {12}}},
        // A page that starts on the footer gets no heading; nor does one too short for it.
        {11, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12}}},
        {3, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}, {12}}},
    };
    for (const auto& c : cases) EXPECT_EQ(paginate_lines(13, c.per_page, h), c.want) << c.per_page;
}

TEST(PrintPages, TextWithoutTableAndEmptyText) {
    EXPECT_EQ(paginate_lines(5, 2, {}), (pages{{0, 1}, {2, 3}, {4}}));
    EXPECT_TRUE(paginate_lines(0, 10, {}).empty());
    EXPECT_EQ(paginate_lines(2, 0, {}), (pages{{0}, {1}})); // a page holds a line at least
}

} // namespace
} // namespace tavlar
