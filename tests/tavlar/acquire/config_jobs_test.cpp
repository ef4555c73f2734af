// Configuration read and write and the clock write, raw on RS-485 and inside
// the direct line's frame exchange, against the simulator.
#include "acquire_support.h"
#include "config_jobs.h"
#include "acquisition_session.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlar::acquire;
using namespace acquire_test;
using tavlar::text_id;

namespace {

// Builds a target for a meter on the RS-485 network; the port and speed stay at the defaults of
// link_target.
link_target network_target(uint8_t address) {
    link_target t;
    t.network = true;
    t.net_address = address;
    return t;
}

link_target direct_target() {
    link_target t;
    t.speed_index = 7;
    return t;
}

// Runs a write and records the stages and percents it reported.
struct observed_write {
    job_report end;
    std::vector<int> percents_while_erasing;
    int last_stage = -1;
};

// Starts the job and polls it every 20 ms until it leaves the running phase, keeping what a single
// final report could not show. A stage shorter than the polling interval can pass unseen, so a
// test that needs the erase percentages must make the simulator erase slowly. A failed start is
// reported with EXPECT because ASSERT cannot be used in a function that returns a value.
observed_write run_write(job& j) {
    observed_write o;
    EXPECT_TRUE(j.start());
    job_report r = j.poll();
    while (r.phase == job_phase::running) {
        if (r.stage == int(config_write_stage::erasing))
            o.percents_while_erasing.push_back(r.percent);
        o.last_stage = r.stage;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = j.poll();
    }
    o.end = r;
    // The final report decides the last stage, since the job may have moved on after the last poll
    // that saw it running.
    o.last_stage = r.stage;
    return o;
}

} // namespace

// The parameter picks the link: true is the RS-485 network with the meter at address 9, false the
// direct line. Simulator arguments and target both derive from it, so they cannot disagree, and
// each test body runs unchanged over both.
class ConfigOverLink : public ::testing::TestWithParam<bool> {
protected:
    std::vector<std::string> sim_args(std::vector<std::string> extra) const {
        std::vector<std::string> args = GetParam() ? std::vector<std::string>{"--mode", "network", "--addresses", "9"}
                                                   : std::vector<std::string>{};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    link_target target() const { return GetParam() ? network_target(9) : direct_target(); }
};

// Write a new configuration (erase progress rising over about a second), read
// it back, and download the archive: it carries the new descriptors.
TEST_P(ConfigOverLink, WriteThenReadAndDownloadShowTheNewConfiguration) {
    // An erase of 1.2 seconds spans dozens of 20 ms polls, enough to catch percentages strictly
    // between 0 and 100.
    surel::test::meter_on_pty meter(sim_args({"--memory-code", "2", "--erase-seconds", "1.2"}));
    tarcdescr_i wanted;
    // Two memory units are 65536 bytes. The size is set before the depths because 20, 40 and 60
    // records end at 5376 + 40 * 200 + 60 * 488 = 42656, which the default 32768 bytes would not
    // hold and edit_depths would undo.
    wanted.mem_size = 2 * memory_unit_bytes;
    ASSERT_TRUE(wanted.edit_depths(20, 40, 60));
    wanted.set_units(false, true, false);

    auto write = make_config_write(target(), wanted.write_block());
    // The job reports success only once both steps are through, erasing the archives and then
    // writing the block, so the final stage is writing and not erasing.
    const observed_write o = run_write(*write);
    ASSERT_EQ(o.end.phase, job_phase::succeeded) << message_text(o.end);
    EXPECT_EQ(message_text(o.end), "New configuration written");
    EXPECT_EQ(o.end.message->caption, message_caption::notice3);
    EXPECT_EQ(o.end.stage, int(config_write_stage::writing));
    EXPECT_EQ(o.end.percent, 100);
    ASSERT_FALSE(o.percents_while_erasing.empty());
    // Equal neighbours are allowed, as several polls can fall within one step of the erase.
    EXPECT_TRUE(std::is_sorted(o.percents_while_erasing.begin(), o.percents_while_erasing.end()));
    EXPECT_TRUE(std::any_of(o.percents_while_erasing.begin(), o.percents_while_erasing.end(),
                            [](int p) { return p > 0 && p < 100; }))
        << "the erase progress is shown while it rises";

    // The read job fills this object, which must therefore stay alive until the job has ended. It
    // starts from the defaults, which differ from the wanted values, so a read that changed
    // nothing would fail the comparison.
    tarcdescr_i read;
    auto reader = make_config_read(target(), read);
    ASSERT_TRUE(reader->start());
    const job_report r = reader->wait();
    ASSERT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    EXPECT_EQ(message_text(r), "Configuration successfully loaded");
    EXPECT_EQ(read.mem_size, wanted.mem_size);
    // Comparing the encoded blocks covers the depths, start addresses, units and closing bytes of
    // all three groups at once.
    EXPECT_EQ(read.write_block(), wanted.write_block());

    acquisition_session session;
    link_target t = target();
    // The speed is set here for both links, since network_target() leaves it at its default.
    t.speed_index = 7;
    session.set_target(t);
    ASSERT_TRUE(GetParam() ? session.start_network_download() : session.start_direct_download());
    ASSERT_EQ(session.wait().phase, job_phase::succeeded);
    // The slot belongs to the test once taken, so it is freed at the end.
    const auto slot = session.take_image();
    ASSERT_TRUE(slot);
    uint8_t units = 0, valid = 0;
    archive_descriptors d{};
    ASSERT_EQ(s5statd3_getarcdescr(*slot, &units, &d, &valid), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(int(d.day.count), 20);
    EXPECT_EQ(int(d.hour.count), 40);
    EXPECT_EQ(int(d.minute.count), 60);
    // Only the hour archive was set to tons, and the downloaded image carries the same code 4 that
    // the write block holds.
    EXPECT_EQ(int(d.hour.units), 4);
    s5_free_data(*slot);
}

// This runs the clock job without a time source of its own, so it uses the default one.
TEST_P(ConfigOverLink, ClockWrite) {
    surel::test::meter_on_pty meter(sim_args({}));
    auto clock = make_clock_write(target());
    ASSERT_TRUE(clock->start());
    const job_report r = clock->wait();
    EXPECT_EQ(r.phase, job_phase::succeeded) << message_text(r);
    EXPECT_EQ(message_text(r), "Date and time are written successfully");
    EXPECT_EQ(r.message->caption, message_caption::notice);
}

// The clock record holds the years 1972..2227 in one byte: a computer date
// outside them is refused by start(), before any traffic; the edges go through.
TEST_P(ConfigOverLink, ClockWriteRefusesYearsTheRecordCannotHold) {
    surel::test::meter_on_pty meter(sim_args({}));
    for (const int year : {1970, 1971, 1972, 2227, 2228}) {
        // The second argument replaces the computer's clock, which lets the test choose the year.
        // tm_year counts from 1900 and tm_mon stays 0, so the date is the first of January.
        auto clock = make_clock_write(target(), [year] {
            std::tm t{};
            t.tm_year = year - 1900;
            t.tm_mday = 1;
            return t;
        });
        const bool fits = year >= 1972 && year <= 2227;
        // A refused start still leaves a finished report: wait() returns at once with the failed
        // phase and a message that names both the permitted range and the offending year. Of the
        // five years, 1972 and 2227 are the edges that must pass.
        EXPECT_EQ(clock->start(), fits) << year;
        const job_report r = clock->wait();
        EXPECT_EQ(r.phase, fits ? job_phase::succeeded : job_phase::failed) << year << ": " << message_text(r);
        if (!fits) {
            EXPECT_NE(message_text(r).find("1972-2227"), std::string::npos) << message_text(r);
            EXPECT_NE(message_text(r).find(std::to_string(year)), std::string::npos) << message_text(r);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ConfigOverLink, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "rs485" : "direct"; });

constexpr const char* kErasedNotConfigured = "The meter's archives are erased or partly erased and the new "
                                             "configuration was not written: write the configuration again.";

// One row of the failure table: the arguments that make the simulator misbehave, the exact text
// expected and the stage in which the write has to stop.
struct write_failure {
    const char* name;
    std::vector<std::string> sim_args;
    std::string message; // whole text of the first box
    config_write_stage stage;
    // No row sets this, so the follow-up text is expected in the same box as the error in each of
    // them.
    bool separate_follow_up = false;
};

class ConfigWriteFailure : public ::testing::TestWithParam<write_failure> {};

// Each failure must end in the failed phase with one error message, whose text depends on how far
// the write had come. The block itself is a valid default one, so the simulator's behaviour alone
// causes the failure.
TEST_P(ConfigWriteFailure, EndsWithOneMessage) {
    const write_failure& c = GetParam();
    std::vector<std::string> args{"--mode", "network", "--addresses", "4,5"};
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    surel::test::meter_on_pty meter(args);
    config_write_options options;
    // Limits how long the erase may go without progress. With 1.5 seconds the erase_stuck row ends
    // quickly instead of holding up the test run.
    options.stall_limit = std::chrono::milliseconds(1500);
    auto write = make_config_write(network_target(4), tarcdescr_i{}.write_block(), options);
    const observed_write o = run_write(*write);
    EXPECT_EQ(o.end.phase, job_phase::failed);
    EXPECT_EQ(message_text(o.end), c.message);
    EXPECT_EQ(o.end.message->caption, message_caption::error);
    EXPECT_EQ(o.end.stage, int(c.stage));
    EXPECT_EQ(o.end.message->follow_up_separate, c.separate_follow_up);
}

// The first four rows fail at the erase request, before the meter has begun to erase, and so show
// the bare error. The last two fail during the erase and must add that archives are lost and the
// configuration has to be written again.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConfigWriteFailure,
    ::testing::Values(
        write_failure{"silent", {"--silent"}, "No communication with the device", config_write_stage::erase_request},
        write_failure{"bad_crc", {"--bad-crc"}, "Error of checksum", config_write_stage::erase_request},
        write_failure{"exception", {"--exception", "3"}, "MODBUS error № 3", config_write_stage::erase_request},
        write_failure{"other_address", {"--wrong-address"}, "Discrepancy of network address",
                      config_write_stage::erase_request},
        // Once the meter erases, every end says what is left and what to do.
        write_failure{"erase_error_state", {"--erase-fails"},
                      "Error erasing the archive\r\n" + std::string(kErasedNotConfigured), config_write_stage::erasing},
        write_failure{"erase_stuck", {"--erase-stuck"},
                      "Error in communication\r\nThe meter has reported no erase progress for over a minute: its "
                      "archives are erased or partly erased and the new configuration was not written. Check the "
                      "line and write the configuration again.",
                      config_write_stage::erasing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigWrite, RefusedDescriptorsAddTheSecondLine) {
    // The meter refuses a block whose groups do not sum to 255.
    surel::test::meter_on_pty meter({"--mode", "network", "--addresses", "4", "--erase-steps", "1"});
    auto block = tarcdescr_i{}.write_block();
    // Byte 6 closes the day group. Flipping its lowest bit moves the sum of that group one away
    // from 255, so the meter answers with exception 3 to the write, after the erase has already
    // gone through.
    block[6] ^= 1;
    auto write = make_config_write(network_target(4), block);
    const observed_write o = run_write(*write);
    EXPECT_EQ(o.end.phase, job_phase::failed);
    EXPECT_EQ(message_text(o.end), "MODBUS error № 3\r\nUnable to write configuration");
    EXPECT_EQ(o.end.stage, int(config_write_stage::writing));
}

// The stuck erase keeps the job in the erasing stage, so the cancel is certain to arrive there and
// not after the write.
TEST(ConfigWrite, BreakDuringErasePolling) {
    surel::test::meter_on_pty meter({"--mode", "network", "--addresses", "4", "--erase-stuck"});
    auto write = make_config_write(network_target(4), tarcdescr_i{}.write_block());
    ASSERT_TRUE(write->start());
    // Cancelling before this stage is reached would end the job with the archives possibly intact,
    // and the advice checked below would not be due.
    ASSERT_TRUE(surel::test::wait_until(
        [&] { return write->poll().stage == int(config_write_stage::erasing); }, 10000));
    // Between its polls the write says it erases (the library's own state would be "done").
    EXPECT_EQ(write->poll().link_state, int(erase_link_state::erasing));
    write->cancel();
    const job_report r = write->wait();
    EXPECT_EQ(r.phase, job_phase::cancelled);
    // The archives are gone while no configuration was written: the user is told what to do.
    EXPECT_NE(message_text(r).find("Write the configuration again"), std::string::npos) << message_text(r);
}

// Each kind of bad reply must be refused before its contents reach the caller's object.
TEST(ConfigRead, ReplyChecks) {
    struct row {
        std::vector<std::string> sim_args;
        std::string message;
    };
    const row rows[] = {
        {{"--bad-crc"}, "Error of checksum"},
        {{"--exception", "2"}, "MODBUS error № 2"},
        {{"--wrong-address"}, "Discrepancy of network address"},
    };
    for (const row& c : rows) {
        std::vector<std::string> args{"--mode", "network", "--addresses", "6"};
        args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
        surel::test::meter_on_pty meter(args);
        tarcdescr_i read;
        // The value 77 is neither the default depth of 24 nor anything a reply was set up to
        // deliver, so it shows whether the object was touched.
        read.day_depth = 77;
        auto reader = make_config_read(network_target(6), read);
        ASSERT_TRUE(reader->start());
        const job_report r = reader->wait();
        EXPECT_EQ(r.phase, job_phase::failed);
        EXPECT_EQ(message_text(r), c.message);
        EXPECT_EQ(read.day_depth, 77) << "a refused reply changes nothing";
    }
}
