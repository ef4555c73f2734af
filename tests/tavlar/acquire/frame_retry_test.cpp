// Retries of a network download against a simulated meter whose line damages
// frames: the image is the meter's, byte for byte, whether the meter honours
// the frame address (the download goes on at the missing frame) or ignores it
// (the download starts again from the first frame); without retries, or with
// too few, the download ends with the bad frame's message.
#include "acquire_support.h"
#include "archive_gen.h"
#include "acquisition_session.h"
#include "image_slot.h"

#include <gtest/gtest.h>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

namespace {

std::vector<uint8_t> meter_image(int memory_code) {
    s5sim::gen_options g;
    g.memory_code = memory_code;
    g.service_area = true;
    g.seed = 7;
    g.serial = 10007;
    return s5sim::render(s5sim::make_model(g));
}

struct retry_case {
    const char* name;
    std::vector<std::string> faults;
    int retries;
    bool whole; // the meter's image arrives; otherwise the checksum message
};

class FrameRetry : public ::testing::TestWithParam<retry_case> {};

TEST_P(FrameRetry, TheImageIsTheMetersOrTheDownloadFails) {
    const retry_case& c = GetParam();
    std::vector<std::string> args{"--mode", "network", "--addresses", "7", "--memory-code", "2", "--service-area"};
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    surel::test::meter_on_pty net(args);
    // The retry count travels with the session's target, as the viewer and s5tool pass it.
    acquisition_session session;
    link_target t;
    t.network = true;
    t.net_address = 7;
    t.retries = c.retries;
    session.set_target(t);
    ASSERT_TRUE(session.start_network_download());
    const job_report r = session.wait(std::chrono::milliseconds(5));
    if (!c.whole) {
        EXPECT_EQ(r.phase, job_phase::failed);
        EXPECT_EQ(message_text(r), text(text_id::acq_checksum));
        EXPECT_FALSE(session.take_image());
        return;
    }
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    const auto slot = session.take_image();
    ASSERT_TRUE(slot);
    const auto expected = meter_image(2);
    auto got = surel::test::slot_bytes(*slot);
    s5_free_data(*slot);
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    BadFrames, FrameRetry,
    ::testing::Values(
        retry_case{"one_in_500_resumed", {"--bad-frame-every", "500"}, 2, true},
        retry_case{"one_in_500_without_retries", {"--bad-frame-every", "500"}, 0, false},
        retry_case{"address_ignored_restarts_from_the_first_frame",
                   {"--bad-frame-every", "700", "--bad-frame-count", "1", "--ignore-frame-address"}, 1, true},
        retry_case{"address_ignored_and_every_run_damaged",
                   {"--bad-frame-every", "500", "--ignore-frame-address"}, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
