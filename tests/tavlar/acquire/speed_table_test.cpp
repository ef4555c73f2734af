// The speed table and the viewer's seven-item speed list.
#include "speed_table.h"

#include <gtest/gtest.h>

using namespace tavlar::acquire;

// Index 6 has no list item, so later items sit one below their index: item 6 is index 7, while
// item 5 is still index 5.
TEST(SpeedTable, KeysAndListItems) {
    EXPECT_EQ(speed_key(0), 192);
    EXPECT_EQ(speed_key(4), 12);
    EXPECT_EQ(speed_key(7), 2);
    EXPECT_EQ(speed_key(8), 1);
    EXPECT_EQ(speed_index_of_item(6), 7) << "\"57600\" is item 6";
    EXPECT_EQ(speed_item_of_index(7), 6);
    EXPECT_EQ(speed_item_of_index(6), -1) << "38400 is not offered";
    EXPECT_EQ(speed_item_of_index(5), 5);
    EXPECT_EQ(speed_index_of("57600"), 7);
    // Trailing characters make a text unknown; no prefix is accepted.
    EXPECT_FALSE(speed_index_of("57600x"));
    EXPECT_FALSE(speed_index_of("100"));
    EXPECT_FALSE(speed_index_of(""));
}
