// The direct and carrier downloads: the library's download driven as a job.
#include "acquire_support.h"
#include "downloads.h"

#include <gtest/gtest.h>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

TEST(DirectDownload, ImageArrivesAndStateFollows) {
    surel::test::meter_on_pty meter({"--memory-code", "2", "--service-area"});
    acquisition_state state;
    state.speed_index = 7;
    auto job = make_direct_download(state);
    ASSERT_TRUE(job->start());
    EXPECT_TRUE(state.exchange_busy);
    EXPECT_FALSE(state.net_download_active);
    const job_report r = job->wait();
    ASSERT_EQ(r.phase, job_phase::succeeded);
    EXPECT_EQ(r.percent, 100);
    EXPECT_EQ(r.link_state, 10) << "the library's \"Task is executed\"";
    EXPECT_FALSE(state.exchange_busy);
    EXPECT_TRUE(state.archive_loaded);
    EXPECT_FALSE(state.archive_saved);
    int32_t blocks = 0;
    EXPECT_GT(s5_image_bytes(state.archive_slot, nullptr, 0, &blocks, nullptr, nullptr), 0);
    EXPECT_EQ(blocks, 2048 + 64);

    // A second download releases the first image before it starts.
    const uint8_t first = state.archive_slot;
    auto again = make_direct_download(state);
    ASSERT_TRUE(again->start());
    EXPECT_EQ(s5_image_bytes(first, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(again->wait().phase, job_phase::succeeded);
    release_archive(state);
}

TEST(DirectDownload, SilentMeterFailsWithoutAMessage) {
    surel::test::meter_on_pty meter({"--silent"});
    acquisition_state state;
    auto job = make_direct_download(state);
    ASSERT_TRUE(job->start());
    const job_report r = job->wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    EXPECT_FALSE(r.message) << "the state field tells what went wrong";
    EXPECT_EQ(r.link_state, 2);
    EXPECT_FALSE(state.archive_loaded);
    EXPECT_EQ(state.archive_slot, no_archive_slot);
}

TEST(DirectDownload, BreakEndsTheDownload) {
    surel::test::meter_on_pty meter({"--memory-code", "4", "--pace"});
    acquisition_state state;
    state.speed_index = 4;
    auto job = make_direct_download(state);
    ASSERT_TRUE(job->start());
    ASSERT_TRUE(surel::test::wait_until([&] { return job->poll().percent >= 2; }, 20000));
    job->cancel();
    const job_report r = job->wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    EXPECT_FALSE(r.message);
    EXPECT_FALSE(state.exchange_busy);
    EXPECT_FALSE(state.archive_loaded);
}

TEST(CarrierDownload, SelectedEntryThenDownload) {
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,71"});
    acquisition_state state;
    state.speed_index = 7;
    auto job = make_carrier_download(state, 2, uint8_t{71});
    ASSERT_TRUE(job->start());
    ASSERT_EQ(job->wait().phase, job_phase::succeeded);
    EXPECT_TRUE(state.archive_loaded);
    release_archive(state);
}

TEST(CarrierDownload, WrongTypeIsRefusedBeforeAnyTraffic) {
    acquisition_state state;
    state.archive_slot = 17;
    auto job = make_carrier_download(state, 1, uint8_t{55});
    EXPECT_FALSE(job->start());
    const job_report r = job->poll();
    EXPECT_EQ(r.phase, job_phase::failed);
    EXPECT_EQ(message_text(r), "Incorrect device type");
    EXPECT_EQ(r.message->caption, message_caption::notice);
    EXPECT_EQ(state.archive_slot, 17) << "the held image stays";
}

// Without a remembered type (s5tool's --carrier-entry) the carrier's own list
// decides: another device type is named, a missing entry is called missing.
TEST(CarrierDownload, EntriesItCannotServeAreNamed) {
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,71"});
    const struct {
        std::uint8_t entry;
        const char* message;
    } cases[] = {
        {1, "Incorrect device type: "},
        {3, "The carrier holds no archive number 3 (0..2)"},
        {200, "The carrier holds no archive number 200 (0..2)"},
    };
    for (const auto& c : cases) {
        acquisition_state state;
        state.speed_index = 7;
        auto job = make_carrier_download(state, c.entry, std::nullopt);
        ASSERT_TRUE(job->start());
        const job_report r = job->wait();
        EXPECT_EQ(r.phase, job_phase::failed) << int(c.entry);
        EXPECT_EQ(message_text(r).rfind(c.message, 0), 0u) << message_text(r);
        EXPECT_FALSE(state.archive_loaded);
    }
    // The type's name follows, as the carrier list shows it.
    acquisition_state state;
    auto job = make_carrier_download(state, 1, std::nullopt);
    ASSERT_TRUE(job->start());
    EXPECT_GT(message_text(job->wait()).size(), std::string("Incorrect device type: ").size());
}

TEST(CarrierDownload, UnansweredSelectionIsAConnectionError) {
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--silent"});
    acquisition_state state;
    auto job = make_carrier_download(state, 255, std::nullopt);
    ASSERT_TRUE(job->start());
    const job_report r = job->wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    EXPECT_EQ(message_text(r), "Error of connection");
    EXPECT_FALSE(state.exchange_busy);
}
