// The archive configuration model: address rule, overflow undo, gauge, the
// write block and loading from a configuration reply.
#include "arc_config.h"

#include <gtest/gtest.h>

using namespace tavlar::acquire;

// The three archives lie one after another from address 256, with records of 256, 200 and 488
// bytes. For the defaults that gives 256 + 24 * 256 = 6400, then 6400 + 62 * 200 = 18800, then
// 18800 + 24 * 488 = 30512, which is 93 percent of 32768.
TEST(ArcConfig, DefaultsFitThirtyTwoKilobytes) {
    tarcdescr_i d;
    EXPECT_EQ(d.mem_size / 1024, 32);
    EXPECT_EQ(d.day_start, 256u);
    EXPECT_EQ(d.hour_start, 24u * 256 + 256);
    EXPECT_EQ(d.min_start, d.hour_start + 62 * 200);
    EXPECT_EQ(d.arc_end, 30512);
    EXPECT_TRUE(d.fits());
    EXPECT_EQ(d.gauge_percent(), 93);
}

TEST(ArcConfig, EditThatWouldOverflowIsUndone) {
    struct edit_case {
        int32_t mem_size;
        int minute_depth;
        bool accepted;
        int32_t arc_end_after;
        int gauge;
    };
    const edit_case cases[] = {
        {32768, 29, false, 30512, 93}, // 32952 > 32768: back to 24 hours
        {32768, 28, true, 32464, 99},
        {0, 30, true, 30512 + 6 * 488, 100}, // nothing fits memory 0: any edit is taken
    };
    for (const auto& c : cases) {
        tarcdescr_i d;
        d.mem_size = c.mem_size;
        EXPECT_EQ(d.edit_depths(24, 62, c.minute_depth), c.accepted) << c.minute_depth;
        // A refused edit must bring back the derived end address as well as the depth, or the
        // gauge would show a layout that is not in force. With 28 minute records the end is 18800
        // + 28 * 488 = 32464, which still fits.
        EXPECT_EQ(d.arc_end, c.arc_end_after) << c.minute_depth;
        EXPECT_EQ(d.gauge_percent(), c.gauge) << c.minute_depth;
        EXPECT_EQ(d.min_depth, c.accepted ? c.minute_depth : 24);
    }
}

// The undo applies only when an edit breaks a layout that did fit. Here 30512 bytes already exceed
// 16384, so the edit to 30 days is kept and the addresses after it move up.
TEST(ArcConfig, OverflowingConfigurationAcceptsFurtherIncrease) {
    tarcdescr_i d;
    d.mem_size = 16384;
    ASSERT_FALSE(d.fits());
    EXPECT_TRUE(d.edit_depths(30, 62, 24));
    EXPECT_EQ(d.day_depth, 30);
    EXPECT_EQ(d.hour_start, 30u * 256 + 256);
    EXPECT_FALSE(d.fits());
}

TEST(ArcConfig, WriteBlockGroupsSumTo255) {
    tarcdescr_i d;
    d.set_units(false, true, false);
    const auto block = d.write_block();
    // One group is the depth, a start address with its low byte first in bytes 2 to 4, the units
    // in byte 5 and a closing byte that brings the sum to 255: 24 + 1 + 230.
    const std::array<uint8_t, 7> day = {24, 0, 0, 1, 0, 0, 230};
    EXPECT_TRUE(std::equal(day.begin(), day.end(), block.begin()));
    for (int g = 0; g < 3; ++g) {
        unsigned sum = 0;
        for (int i = 0; i < 7; ++i)
            sum += block[size_t(g * 7 + i)];
        EXPECT_EQ(sum % 256, 255u) << g;
    }
    EXPECT_EQ(block[7 + 5], 4) << "tons are written as 4";
    const uint32_t hour_start = block[9] | block[10] << 8 | block[11] << 16;
    EXPECT_EQ(hour_start, d.hour_start);
}

TEST(ArcConfig, LoadsAConfigurationReplyAndAnImage) {
    tarcdescr_i written;
    // The memory size has to be raised before the depths: 36, 100 and 120 records end at 88032,
    // which the default 32768 bytes would refuse.
    written.mem_size = 4 * memory_unit_bytes;
    ASSERT_TRUE(written.edit_depths(36, 100, 120));
    written.set_units(true, false, true);
    std::vector<uint8_t> reply = {1, 3, 32, 4};
    const auto block = written.write_block();
    reply.insert(reply.end(), block.begin(), block.end());
    reply.resize(37, 0);

    tarcdescr_i read;
    read.load_reply(reply);
    EXPECT_EQ(read.mem_size, 131072);
    EXPECT_EQ(read.write_block(), block);
    EXPECT_EQ(read.arc_end, written.arc_end);
    EXPECT_TRUE(tarcdescr_i::is_tons(read.day_flags));
    EXPECT_FALSE(tarcdescr_i::is_tons(read.hour_flags));

    tarcdescr_i shortened;
    shortened.load_reply(std::span(reply).first(6)); // bytes past the reply read as 0
    EXPECT_EQ(shortened.day_depth, 36);
    EXPECT_EQ(shortened.hour_depth, 0);

    // The starts follow the same record sizes but begin at 300, so a recalculation from 256 would
    // show: 300 + 12 * 256 = 3372 and 3372 + 31 * 200 = 9572.
    archive_descriptors stored{{12, 300, 1}, {31, 3372, 0}, {7, 9572, 4}};
    tarcdescr_act act;
    act.load_image(2, stored);
    EXPECT_EQ(act.day_start, 300u) << "start addresses are taken as delivered";
    EXPECT_EQ(act.arc_end, 9572 + 7 * 488);
    EXPECT_EQ(act.mem_size, 65536);
    EXPECT_TRUE(tarcdescr_i::is_tons(act.day_flags)) << "any of bits 0..2 means tons";
}
