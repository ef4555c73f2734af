// An image downloaded from the simulated meter over a pseudo-terminal decodes
// exactly to the model the simulator generated it from.
#include "archive_gen.h"
#include "meter_on_pty.h"
#include "model_check.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One set of generator options, used twice: for the simulator's command line and for the model
// built inside the test.
struct download_case {
    const char* name;
    s5sim::gen_options options;
};

void PrintTo(const download_case& c, std::ostream* os) { *os << c.name; }

// The simulator's command line for the same options.
std::vector<std::string> sim_args(const s5sim::gen_options& o) {
    // Each option that shapes the image has to be passed on here. One left out would let the
    // simulator fall back to its own default, and its image would no longer match the model.
    std::vector<std::string> args{"--memory-code", std::to_string(o.memory_code),
                                  "--months",      std::to_string(o.months),
                                  "--days",        std::to_string(o.days),
                                  "--seed",        std::to_string(o.seed),
                                  "--serial",      std::to_string(o.serial)};
    // These two are bare switches, so they are added only when set.
    if (o.service_area)
        args.push_back("--service-area");
    if (o.full)
        args.push_back("--full");
    return args;
}

s5sim::gen_options options(uint8_t code, bool service, uint16_t months, uint16_t days, bool full,
                           uint32_t seed) {
    s5sim::gen_options o;
    o.memory_code = code;
    o.service_area = service;
    o.months = months;
    o.days = days;
    o.full = full;
    o.seed = seed;
    // Derived from the seed, so the rows have different serials: seed 11 gives 4253.
    o.serial = 4242 + seed;
    return o;
}

class StatD3Download : public testing::TestWithParam<download_case> {};

// Downloads over the line, waits for the worker, checks that it succeeded and only then decodes.
// The simulator runs as a separate process, so the comparison relies on the generator giving the
// same result for the same options and seed.
TEST_P(StatD3Download, DecodesExactlyToTheSimulatorsModel) {
    const download_case& c = GetParam();
    surel::test::meter_on_pty meter(sim_args(c.options), 2);
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(5, &slot), 0);
    ASSERT_TRUE(surel::test::wait_finished());
    ASSERT_EQ(s5_comwork_ok(), 1);
    surel::test::expect_slot_matches_model(slot, s5sim::make_model(c.options));
    s5_free_data(slot);
}

// Follows one slot through a running download: refused while the worker fills it, and decodable
// after the break even though the image is incomplete.
TEST(StatD3DownloadRunning, SlotBeingFilledIsNeitherDecodedNorSaved) {
    // Paced at 9600 bit/s the download takes most of a minute; it is broken off.
    surel::test::meter_on_pty meter({"--memory-code", "1", "--pace"}, 12);
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(5, &slot), 0);
    // Waits until some of the image has arrived, so the refusals below concern a slot that already
    // holds data.
    ASSERT_TRUE(surel::test::wait_until([] { return s5_processed() >= 2; }, 20000));
    device_params p{};
    // The file name is length-prefixed: 5 characters, "x.ss5".
    uint8_t valid = 9, ok = 9, name[256] = {5, 'x', '.', 's', 's', '5'}, out[256];
    // Refusal leaves valid at its starting 9.
    EXPECT_EQ(s5statd3_getparams(slot, &p, &valid), 0);
    EXPECT_EQ(valid, 9);
    // Saving reports the refusal through ok, while its return value is still 1.
    EXPECT_EQ(s5_save_arc(slot, name, out, 255, &ok), 1);
    EXPECT_EQ(ok, 0);
    s5_break_obmen();
    // The break only asks the worker to stop; the slot can be decoded once the worker has ended.
    ASSERT_TRUE(surel::test::wait_finished());
    EXPECT_EQ(s5statd3_getparams(slot, &p, &valid), 1) << "decodable once the exchange ended";
    s5_free_data(slot);
}

// The rows vary the memory code, the service area, the archive lengths and how full the archives
// are, so that both branches of the event check are reached.
INSTANTIATE_TEST_SUITE_P(
    Geometry, StatD3Download,
    testing::Values(download_case{"code1_plain", options(1, false, 12, 31, false, 11)},
                    download_case{"code2_service_full", options(2, true, 20, 62, true, 12)},
                    download_case{"code4_service", options(4, true, 36, 150, false, 13)}),
    [](const testing::TestParamInfo<download_case>& i) { return std::string(i.param.name); });

} // namespace
