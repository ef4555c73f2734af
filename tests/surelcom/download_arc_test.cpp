// Archive download against the simulated meter: complete images, every
// failure row, the break and releasing a running download.
#include "meter_on_pty.h"
#include "session.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace surel;
using surel::test::meter_on_pty;
using surel::test::wait_finished;
using surel::test::wait_until;

namespace {

bool block_sums_to_255(const uint8_t* block) {
    uint8_t sum = 0;
    for (int i = 0; i < 36; ++i)
        sum = uint8_t(sum + block[i]);
    return sum == 255;
}

} // namespace

struct geometry_case {
    const char* name;
    std::vector<std::string> sim_args;
    int32_t blocks;
    uint8_t memory_code;
    uint8_t service;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const geometry_case& c, std::ostream* os) { *os << c.name; }

class DownloadImage : public ::testing::TestWithParam<geometry_case> {};

TEST_P(DownloadImage, HoldsEveryBlockAsSent) {
    const geometry_case& c = GetParam();
    meter_on_pty meter(c.sim_args, 2); // 57600 bit/s, unpaced
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_EQ(slot, 0);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5_comwork_ok(), 1);
    EXPECT_EQ(s5_svaz_state(), 10);
    EXPECT_EQ(s5_processed(), uint8_t(std::lround((c.blocks - 1) * 100.0 / c.blocks)));
    const session::result_slot& s = session::slot_at(slot);
    EXPECT_EQ(s.kind, session::slot_kind::image);
    EXPECT_EQ(s.block_count, c.blocks);
    EXPECT_EQ(s.memory_size_code, c.memory_code);
    EXPECT_EQ(s.service_area, c.service);
    ASSERT_EQ(s.data.size(), size_t(c.blocks) * 36);
    for (int32_t b = 0; b < c.blocks; ++b) {
        ASSERT_EQ(s.data[size_t(b) * 36], 71) << "block " << b;
        ASSERT_TRUE(block_sums_to_255(&s.data[size_t(b) * 36])) << "block " << b;
    }
    s5_free_data(slot);
}

INSTANTIATE_TEST_SUITE_P(Geometry, DownloadImage,
                         ::testing::Values(geometry_case{"code1", {}, 1024, 1, 0},
                                           geometry_case{"code3_service", {"--memory-code", "3", "--service-area"}, 3136, 3, 1},
                                           geometry_case{"code4_service", {"--memory-code", "4", "--service-area"}, 4160, 4, 1}),
                         [](const ::testing::TestParamInfo<geometry_case>& i) { return std::string(i.param.name); });
