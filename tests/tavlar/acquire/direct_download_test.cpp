// The direct and carrier downloads through the session: the image handed
// over once, the line held while they run, cancels between steps.
#include "acquire_support.h"
#include "acquisition_session.h"

#include <gtest/gtest.h>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

// Follows the ownership of an image: the session holds it until take_image() hands it over, after
// which the caller has to free it. image_waiting() only looks and leaves the image in place.
TEST(DirectDownload, ImageArrivesAndIsHandedOverOnce) {
    surel::test::meter_on_pty meter({"--memory-code", "2", "--service-area"});
    acquisition_session session;
    session.set_target(at_speed(7));
    ASSERT_TRUE(session.start_direct_download());
    EXPECT_TRUE(session.busy());
    const job_report r = session.wait();
    ASSERT_EQ(r.phase, job_phase::succeeded);
    EXPECT_EQ(r.percent, 100);
    EXPECT_EQ(r.link_state, 10) << "the library's \"Task is executed\"";
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.error());
    ASSERT_TRUE(session.image_waiting());

    // A second download frees the image nobody took before it starts.
    ASSERT_TRUE(session.start_direct_download());
    ASSERT_EQ(session.wait().phase, job_phase::succeeded);
    const auto slot = session.take_image();
    ASSERT_TRUE(slot);
    EXPECT_FALSE(session.take_image()) << "handed over exactly once";
    int32_t blocks = 0;
    EXPECT_GT(s5_image_bytes(*slot, nullptr, 0, &blocks, nullptr, nullptr), 0);
    // With memory code 2 the image has 2048 blocks, and the service area requested from the
    // simulator accounts for 64 more. The null buffer asks for sizes without copying any bytes.
    EXPECT_EQ(blocks, 2048 + 64);
    s5_free_data(*slot);
}

// A meter that does not answer gives a failed report without a message. The text for the user is
// instead built by error()->text() from link state 2.
TEST(DirectDownload, SilentMeterFailsWithTheLinkState) {
    surel::test::meter_on_pty meter({"--silent"});
    acquisition_session session;
    ASSERT_TRUE(session.start_direct_download());
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    EXPECT_FALSE(r.message) << "the state field tells what went wrong";
    EXPECT_EQ(r.link_state, 2);
    ASSERT_TRUE(session.error());
    EXPECT_EQ(session.error()->what, operation::direct_download);
    // A port diagnosis is present only when the port itself was the trouble; a silent meter sits
    // behind a port that opened normally.
    EXPECT_FALSE(session.error()->port) << "the port opened";
    EXPECT_EQ(session.error()->text(english_texts(), tavlar::language::english), text(text_id::link_no_answer));
    EXPECT_FALSE(session.take_image());
}

TEST(DirectDownload, ALineThatDiesIsNamedAsSuch) {
    surel::test::meter_on_pty meter({"--memory-code", "4", "--pace"});
    // The path is fetched while the simulator still runs, because it is compared after the
    // simulator has been stopped.
    const std::string device = meter.sim.pty_path();
    acquisition_session session;
    session.set_target(at_speed(4));
    ASSERT_TRUE(session.start_direct_download());
    // Waiting for 2 percent proves that data is flowing, so the loss hits a running transfer and
    // not the opening of the port. Pacing and the larger memory keep the download from finishing
    // first.
    ASSERT_TRUE(surel::test::wait_until([&] { return session.poll().percent >= 2; }, 20000));
    meter.sim.stop(); // the adapter is pulled: the port's device goes away
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    // Unlike a silent meter, a vanished device does get a message, ending in the path of the port
    // that was lost.
    EXPECT_EQ(message_text(r), text(text_id::acq_line_lost) + device);
    ASSERT_TRUE(session.error());
    EXPECT_EQ(session.error()->device, device);
    EXPECT_FALSE(session.take_image());
}

// A cancel in mid-transfer leaves nothing behind: no message, no error, no partly filled image,
// and the session is free for another job.
TEST(DirectDownload, BreakEndsTheDownloadAndFreesTheLine) {
    surel::test::meter_on_pty meter({"--memory-code", "4", "--pace"});
    acquisition_session session;
    session.set_target(at_speed(4));
    ASSERT_TRUE(session.start_direct_download());
    ASSERT_TRUE(surel::test::wait_until([&] { return session.poll().percent >= 2; }, 20000));
    session.cancel();
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    EXPECT_FALSE(r.message);
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.error()) << "a cancel is no failure";
    EXPECT_FALSE(session.take_image());
}

TEST(CarrierDownload, SelectedEntryThenDownload) {
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,71"});
    acquisition_session session;
    link_target t = at_speed(7);
    // Entries count from 0, so 2 is the third archive, the second one of type 71.
    t.carrier_entry = 2;
    session.set_target(t);
    // The argument is the type the caller remembers for this entry; it is checked before the line
    // is used.
    ASSERT_TRUE(session.start_carrier_download(uint8_t{71}));
    ASSERT_EQ(session.wait().phase, job_phase::succeeded);
    const auto slot = session.take_image();
    ASSERT_TRUE(slot);
    s5_free_data(*slot);
}

TEST(CarrierDownload, CancelRightAfterTheStartRunsNoDownload) {
    // The carrier answers the selection slowly at 2400 bit/s; a cancel given
    // meanwhile must end the job before the download starts.
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,71"});
    acquisition_session session;
    link_target t = at_speed(7);
    t.carrier_entry = 1;
    session.set_target(t);
    ASSERT_TRUE(session.start_carrier_download());
    session.cancel();
    // The cancelled phase shows that the cancel was not lost between the selection step and the
    // download step.
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    EXPECT_LT(r.percent, 100);
    EXPECT_FALSE(session.take_image());
}

// No simulator is running here: type 55 is turned down inside start_carrier_download(), which
// returns false and leaves a notice, not an error caption, in error().
TEST(CarrierDownload, WrongTypeIsRefusedBeforeAnyTraffic) {
    acquisition_session session;
    EXPECT_FALSE(session.start_carrier_download(uint8_t{55}));
    ASSERT_TRUE(session.error());
    ASSERT_TRUE(session.error()->message);
    EXPECT_EQ(session.error()->message->text, text_id::acq_wrong_type);
    EXPECT_EQ(session.error()->message->caption, message_caption::notice);
    EXPECT_FALSE(session.busy());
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
        // Each case gets its own session, destroyed at the end of the pass, so the line is free
        // again for the next one while the same simulator keeps running.
        acquisition_session session;
        link_target t = at_speed(7);
        t.carrier_entry = c.entry;
        session.set_target(t);
        ASSERT_TRUE(session.start_carrier_download());
        const job_report r = session.wait();
        EXPECT_EQ(r.phase, job_phase::failed) << int(c.entry);
        // rfind() with position 0 matches only at the start of the text, so this is a prefix test;
        // the type's name may follow.
        EXPECT_EQ(message_text(r).rfind(c.message, 0), 0u) << message_text(r);
        EXPECT_FALSE(session.take_image());
    }
    // The type's name follows, as the carrier list shows it.
    acquisition_session session;
    link_target t;
    t.carrier_entry = 1;
    session.set_target(t);
    ASSERT_TRUE(session.start_carrier_download());
    EXPECT_GT(message_text(session.wait()).size(), std::string("Incorrect device type: ").size());
}

// The selection comes before the download, so a silent carrier fails there with a message of its
// own, unlike a silent meter on the direct line.
TEST(CarrierDownload, UnansweredSelectionIsAConnectionError) {
    surel::test::meter_on_pty carrier({"--mode", "carrier", "--silent"});
    acquisition_session session;
    ASSERT_TRUE(session.start_carrier_download());
    const job_report r = session.wait();
    EXPECT_EQ(r.phase, job_phase::failed);
    EXPECT_EQ(message_text(r), "Error of connection");
    EXPECT_FALSE(session.busy());
}
