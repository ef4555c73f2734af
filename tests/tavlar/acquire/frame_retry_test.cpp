// Retries of a network download against a simulated meter whose line damages
// frames: the image is the meter's, byte for byte, whether the meter honours
// the frame address (the download goes on at the missing frame) or ignores it
// (the download starts again from the first frame); without retries, or with
// too few, the download ends with the bad frame's message.
#include "acquire_support.h"
#include "archive_gen.h"
#include "downloads.h"
#include "image_slot.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

namespace {

job_report run_to_end(job& j) {
    job_report r = j.poll();
    while (r.phase == job_phase::running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = j.poll();
    }
    return r;
}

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
    acquisition_state state;
    auto j = make_network_download(state, 7, c.retries);
    ASSERT_TRUE(j->start());
    const job_report r = run_to_end(*j);
    if (!c.whole) {
        EXPECT_EQ(r.phase, job_phase::failed);
        EXPECT_EQ(message_text(r), text(text_id::acq_checksum));
        EXPECT_FALSE(state.archive_loaded);
        return;
    }
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    const auto expected = meter_image(2);
    auto got = surel::test::slot_bytes(state.archive_slot);
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
    release_archive(state);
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
