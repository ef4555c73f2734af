// Generated images decode exactly to the model they were built from, for
// every memory size with and without the service area, young and wrapped.
#include "archive_gen.h"
#include "model_check.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the suite. The seed does more than vary the data: the test also derives the day units
// and the serial number from it.
struct sim_case {
    uint8_t memory_code;
    bool service_area;
    uint16_t months, days;
    bool full;
    uint32_t seed;
};

// gtest calls this to describe a failing row. The cast to int matters because a uint8_t would be
// streamed as a character.
void PrintTo(const sim_case& c, std::ostream* os) {
    *os << "code " << int(c.memory_code) << (c.service_area ? " with" : " without")
        << " service area, seed " << c.seed;
}

class StatD3Sim : public testing::TestWithParam<sim_case> {};

TEST_P(StatD3Sim, DecodesExactlyToTheModel) {
    const sim_case c = GetParam();
    s5sim::gen_options o;
    o.memory_code = c.memory_code;
    o.service_area = c.service_area;
    o.months = c.months;
    o.days = c.days;
    o.full = c.full;
    o.seed = c.seed;
    // Odd seeds store the day archive with units 4 and even seeds with 0, so the seeds 1 to 8
    // cover both.
    o.day_units = c.seed % 2 ? 4 : 0;
    o.serial = 100000 + c.seed;
    const s5sim::image_model model = s5sim::make_model(o);
    const std::vector<uint8_t> image = s5sim::render(model);
    // A memory unit is 1024 blocks and the service area adds 64, so code 1 with it gives 1088
    // blocks, or 39168 bytes at 36 per block.
    const uint32_t blocks = c.memory_code * 1024u + (c.service_area ? 64 : 0);
    ASSERT_EQ(image.size(), blocks * 36u);
    uint8_t slot = 200;
    // The fourth argument is the index of the last byte, not the size: 39167 for an image of 39168
    // bytes.
    ASSERT_EQ(s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1),
                                   int32_t(blocks), c.memory_code, c.service_area),
              0);
    surel::test::expect_slot_matches_model(slot, model);
    s5_free_data(slot);
}

// Each memory code appears twice, once with and once without the service area, and one of the two
// rows is full while the other is young.
INSTANTIATE_TEST_SUITE_P(MemorySizes, StatD3Sim,
                         testing::Values(sim_case{1, true, 12, 31, false, 1},
                                         sim_case{1, false, 6, 40, true, 2},
                                         sim_case{2, true, 24, 93, true, 3},
                                         sim_case{2, false, 13, 62, false, 4},
                                         sim_case{3, true, 36, 120, false, 5},
                                         sim_case{3, false, 12, 200, true, 6},
                                         sim_case{4, true, 48, 186, true, 7},
                                         sim_case{4, false, 24, 300, false, 8}),
                         [](const testing::TestParamInfo<sim_case>& info) {
                             return "code" + std::to_string(info.param.memory_code) +
                                    (info.param.service_area ? "_service" : "_plain") +
                                    (info.param.full ? "_full" : "_young");
                         });

} // namespace
