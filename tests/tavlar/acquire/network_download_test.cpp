// The network download over RS-485 against simulated meters: the whole image,
// every abort message, the buffer bound and a break by the user.
#include "acquire_support.h"
#include "archive_gen.h"
#include "downloads.h"
#include "image_slot.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

TEST(NetworkDownload, LargestImageArrivesWhole) {
    surel::test::meter_on_pty net({"--mode", "network", "--addresses", "3,7", "--memory-code", "4", "--service-area"});
    acquisition_state state;
    state.archive_slot = 0; // a held image is released at the start
    auto job = make_network_download(state, 7);
    ASSERT_TRUE(job->start());
    EXPECT_TRUE(state.exchange_busy);
    EXPECT_TRUE(state.net_download_active);
    EXPECT_EQ(state.archive_slot, no_archive_slot);
    int last_percent = 0;
    job_report r = job->poll();
    while (r.phase == job_phase::running) {
        EXPECT_GE(r.percent, last_percent);
        last_percent = r.percent;
        EXPECT_EQ(r.link_state, 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = job->poll();
    }
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    EXPECT_EQ(r.percent, 100);
    EXPECT_FALSE(r.message);
    EXPECT_FALSE(state.exchange_busy);
    EXPECT_FALSE(state.net_download_active);
    EXPECT_TRUE(state.archive_loaded);
    EXPECT_FALSE(state.archive_saved);
    EXPECT_EQ(state.net_address, 7);

    int32_t blocks = 0;
    uint8_t code = 0, service = 0;
    ASSERT_GT(s5_image_bytes(state.archive_slot, nullptr, 0, &blocks, &code, &service), 0);
    EXPECT_EQ(blocks, 4160);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(service, 1);
    s5sim::gen_options g;
    g.memory_code = 4;
    g.service_area = true;
    g.seed = 7;
    g.serial = 10007;
    const auto expected = s5sim::render(s5sim::make_model(g));
    auto got = surel::test::slot_bytes(state.archive_slot);
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected) << "the image of the meter at address 7, frame for frame";
    release_archive(state);
}

struct abort_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t address;
    text_id message;
    std::string suffix;
};

class NetworkAbort : public ::testing::TestWithParam<abort_case> {};

TEST_P(NetworkAbort, EndsWithItsMessageAndAClosedPort) {
    const abort_case& c = GetParam();
    std::vector<std::string> args{"--mode", "network", "--addresses", "1,2"};
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    surel::test::meter_on_pty net(args);
    acquisition_state state;
    auto job = make_network_download(state, c.address);
    ASSERT_TRUE(job->start());
    const job_report r = job->wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, c.message) << message_text(r);
    EXPECT_EQ(r.message->suffix, c.suffix);
    EXPECT_EQ(r.message->caption, message_caption::error);
    EXPECT_FALSE(state.exchange_busy);
    EXPECT_FALSE(state.net_download_active);
    EXPECT_FALSE(state.archive_loaded);
    EXPECT_EQ(state.archive_slot, no_archive_slot);
    EXPECT_EQ(s5_svaz_state(), 0);
    EXPECT_EQ(s5_comwork_finished(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, NetworkAbort,
    ::testing::Values(
        abort_case{"no_answer", {"--silent"}, 1, text_id::acq_no_communication, ""},
        abort_case{"bad_crc", {"--bad-crc"}, 1, text_id::acq_checksum, ""},
        abort_case{"exception", {"--exception", "4"}, 1, text_id::acq_modbus_error, "4"},
        abort_case{"other_address", {"--wrong-address"}, 1, text_id::acq_address_mismatch, ""},
        abort_case{"flash_error", {"--flash-error"}, 2, text_id::acq_flash_error, ""},
        abort_case{"wrong_type_late", {"--wrong-type-block", "300"}, 2, text_id::acq_wrong_type, ""},
        abort_case{"never_last_frame", {"--no-last-frame"}, 1, text_id::acq_frame_size, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NetworkDownload, BreakEndsSilentlyAfterTheFrame) {
    surel::test::meter_on_pty net({"--mode", "network", "--addresses", "5", "--memory-code", "4"});
    acquisition_state state;
    auto job = make_network_download(state, 5);
    ASSERT_TRUE(job->start());
    ASSERT_TRUE(surel::test::wait_until([&] { return job->poll().percent >= 5; }, 20000));
    job->cancel();
    const job_report r = job->wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    EXPECT_FALSE(r.message);
    EXPECT_LT(r.percent, 100);
    EXPECT_FALSE(state.exchange_busy);
    EXPECT_FALSE(state.archive_loaded);
    EXPECT_EQ(s5_svaz_state(), 0) << "the state field shows \"No communication\"";

    // The port was closed: the next download opens it again and completes.
    auto again = make_network_download(state, 5);
    ASSERT_TRUE(again->start());
    EXPECT_EQ(again->wait().phase, job_phase::succeeded);
    EXPECT_TRUE(state.archive_loaded);
    release_archive(state);
}

TEST(NetworkDownload, FirstFrameWithUnknownGeometryIsAReadError) {
    // Byte 5 of the first frame (the image's memory byte) and byte 6 (its
    // service byte) must be known values.
    for (const auto& [at, value] : {std::pair{1, 4}, std::pair{2, 7}}) {
        surel::test::scoped_config_dir files;
        s5sim::gen_options g;
        auto image = s5sim::render(s5sim::make_model(g));
        image[size_t(at)] = uint8_t(value);
        const std::string file = files.path() + "/odd.ss5";
        ASSERT_TRUE(surel::test::save_image_file(image, 1, 1, file));
        surel::test::meter_on_pty net({"--mode", "network", "--addresses", "1", "--image-file", file});
        acquisition_state state;
        auto job = make_network_download(state, 1);
        ASSERT_TRUE(job->start());
        const job_report r = job->wait();
        EXPECT_EQ(r.phase, job_phase::failed);
        EXPECT_EQ(message_text(r), "Error reading archive") << at;
    }
}

TEST(NetworkDownload, RefusedWhileAnExchangeIsBusy) {
    acquisition_state state;
    state.exchange_busy = true;
    state.archive_slot = 42;
    auto job = make_network_download(state, 1);
    EXPECT_FALSE(job->start());
    EXPECT_EQ(job->poll().phase, job_phase::failed);
    EXPECT_FALSE(job->poll().message);
    EXPECT_EQ(state.archive_slot, 42) << "a refused start keeps the held image";
}
