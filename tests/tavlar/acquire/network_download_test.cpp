// The network download over RS-485 against simulated meters: the whole image,
// every abort message, the buffer bound and a break by the user.
#include "acquire_support.h"
#include "archive_gen.h"
#include "acquisition_session.h"
#include "image_slot.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

namespace {

link_target network_target(uint8_t address) {
    link_target t;
    t.network = true;
    t.net_address = address;
    return t;
}

std::vector<uint8_t> image_bytes(uint8_t slot) {
    // Two calls are needed: without a buffer the function returns the size, which sets the length
    // of the vector that the second call fills. The slot must hold an image.
    std::vector<uint8_t> bytes(size_t(s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, nullptr)));
    s5_image_bytes(slot, bytes.data(), int32_t(bytes.size()), nullptr, nullptr, nullptr);
    return bytes;
}

} // namespace

TEST(NetworkDownload, LargestImageArrivesWhole) {
    // Two meters share the line, and the comparison at the end uses the image with seed 7 and
    // serial 10007, so an answer from the meter at address 3 would not pass.
    surel::test::meter_on_pty net({"--mode", "network", "--addresses", "3,7", "--memory-code", "4", "--service-area"});
    acquisition_session session;
    session.set_target(network_target(7));
    ASSERT_TRUE(session.start_network_download());
    EXPECT_TRUE(session.busy());
    EXPECT_EQ(session.running(), operation::network_download);
    int last_percent = 0;
    job_report r = session.poll();
    while (r.phase == job_phase::running) {
        // Progress may stand still between two polls but must not go back; the loop ends on the
        // first report that is no longer running.
        EXPECT_GE(r.percent, last_percent);
        last_percent = r.percent;
        EXPECT_EQ(r.link_state, 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        r = session.poll();
    }
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    EXPECT_EQ(r.percent, 100);
    EXPECT_FALSE(r.message);
    EXPECT_FALSE(session.busy());
    // A finished download waits in the session until it is taken. From here the slot is the test's
    // to release, which s5_free_data does at the end.
    const auto slot = session.take_image();
    ASSERT_TRUE(slot);

    int32_t blocks = 0;
    uint8_t code = 0, service = 0;
    ASSERT_GT(s5_image_bytes(*slot, nullptr, 0, &blocks, &code, &service), 0);
    EXPECT_EQ(blocks, 4160);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(service, 1);
    // The generator options repeat the simulator's memory code and service area; if either
    // differs, the two images cannot match.
    s5sim::gen_options g;
    g.memory_code = 4;
    g.service_area = true;
    g.seed = 7;
    g.serial = 10007;
    const auto expected = s5sim::render(s5sim::make_model(g));
    auto got = image_bytes(*slot);
    // The slot may hold more bytes than the rendered image, so only the common beginning is
    // compared. The size is checked first because resize would otherwise fill a short image with
    // zeros and hide the shortfall.
    ASSERT_GE(got.size(), expected.size());
    got.resize(expected.size());
    EXPECT_EQ(got, expected) << "the image of the meter at address 7, frame for frame";
    s5_free_data(*slot);
}

// One way for a download to fail: the simulator switches that cause it, the address asked for, and
// the message expected. The suffix is the part that varies, such as the "4" of a MODBUS exception.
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
    // The case's switches go after the common ones, so each case runs on the same two-meter line
    // and differs only in its fault.
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    surel::test::meter_on_pty net(args);
    acquisition_session session;
    session.set_target(network_target(c.address));
    ASSERT_TRUE(session.start_network_download());
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    // Stops the test here when there is no message, since the next lines dereference it.
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->text, c.message) << message_text(r);
    EXPECT_EQ(r.message->suffix, c.suffix);
    EXPECT_EQ(r.message->caption, message_caption::error);
    EXPECT_FALSE(session.busy());
    // The failure can be read in two places, the final report and the session's own error, and
    // both must give the same text.
    ASSERT_TRUE(session.error());
    EXPECT_EQ(session.error()->text(english_texts(), tavlar::language::english), message_text(r));
    EXPECT_FALSE(session.take_image());
    // Checked below the session, in the library's own state: a failed download must leave no link
    // shown and its work marked as finished.
    EXPECT_EQ(s5_svaz_state(), 0);
    EXPECT_EQ(s5_comwork_finished(), 1);
}

// The case name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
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
    acquisition_session session;
    session.set_target(network_target(5));
    ASSERT_TRUE(session.start_network_download());
    // Cancelling before any progress would not test a break in mid-transfer, so the test first
    // waits for 5 percent.
    ASSERT_TRUE(surel::test::wait_until([&] { return session.poll().percent >= 5; }, 20000));
    // cancel() only asks for the end; wait() then returns the final report, which carries the
    // cancelled phase and no message, unlike a failure.
    session.cancel();
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    EXPECT_FALSE(r.message);
    EXPECT_LT(r.percent, 100);
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.image_waiting());
    EXPECT_EQ(s5_svaz_state(), 0) << "the state field shows \"No communication\"";

    // The port was closed: the next download opens it again and completes.
    ASSERT_TRUE(session.start_network_download());
    EXPECT_EQ(session.wait().phase, job_phase::succeeded);
    EXPECT_TRUE(session.image_waiting());
}

TEST(NetworkDownload, FirstFrameWithUnknownGeometryIsAReadError) {
    // Byte 5 of the first frame (the image's memory byte) and byte 6 (its
    // service byte) must be known values.
    for (const auto& [at, value] : {std::pair{1, 4}, std::pair{2, 7}}) {
        // Declared before the simulated meter and so destroyed after it: the directory with the
        // image file outlives the process that serves it.
        surel::test::scoped_config_dir files;
        s5sim::gen_options g;
        auto image = s5sim::render(s5sim::make_model(g));
        // Spoils one byte per pass in an otherwise valid image. Image index 1 travels as byte 5 of
        // the first frame and index 2 as byte 6, so the header before them takes four bytes more
        // than the index.
        image[size_t(at)] = uint8_t(value);
        const std::string file = files.path() + "/odd.ss5";
        ASSERT_TRUE(surel::test::save_image_file(image, 1, 1, file));
        surel::test::meter_on_pty net({"--mode", "network", "--addresses", "1", "--image-file", file});
        acquisition_session session;
        session.set_target(network_target(1));
        ASSERT_TRUE(session.start_network_download());
        const job_report r = session.wait();
        EXPECT_EQ(r.phase, job_phase::failed);
        EXPECT_EQ(message_text(r), "Error reading archive") << at;
    }
}

TEST(NetworkDownload, RefusedWhileAnotherOperationRuns) {
    surel::test::meter_on_pty net({"--mode", "network", "--addresses", "1", "--memory-code", "4"});
    acquisition_session session;
    session.set_target(network_target(1));
    ASSERT_TRUE(session.start_network_download());
    // Every other start is refused while the download holds the line, and
    // the download goes on untouched.
    EXPECT_FALSE(session.start_direct_download());
    EXPECT_FALSE(session.start_carrier_list());
    EXPECT_FALSE(session.start_clock_write());
    EXPECT_FALSE(session.start_current_values());
    // This error belongs to the refused starts, not to the download, which is still running;
    // refused_busy is what tells the two apart.
    ASSERT_TRUE(session.error());
    EXPECT_TRUE(session.error()->refused_busy);
    EXPECT_EQ(session.error()->text(english_texts(), tavlar::language::english),
              "The line is busy with another meter operation");
    EXPECT_EQ(session.running(), operation::network_download);
    // The running download must still succeed and leave its image, which shows that the refusals
    // did not disturb it.
    EXPECT_EQ(session.wait().phase, job_phase::succeeded);
    EXPECT_TRUE(session.image_waiting());
}
