// Archive download against the simulated meter: complete images, every
// failure row, the break and releasing a running download.
#include "meter_on_pty.h"
#include "archive_gen.h"
#include "com.h"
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

// Adds up the 36 bytes of one block modulo 256; the block passes when its check byte brings the
// sum to 255. If the other 35 bytes add up to 300, which wraps to 44, the check byte has to be
// 211. The caller must make sure that 36 bytes can be read at the pointer, so the tests check the
// image size first.
bool block_sums_to_255(const uint8_t* block) {
    uint8_t sum = 0;
    for (int i = 0; i < 36; ++i)
        sum = uint8_t(sum + block[i]);
    return sum == 255;
}

} // namespace

// One memory layout: the simulator arguments that produce it and what the slot must then report.
// The block count is 1024 per memory code plus 64 for a service area, so code 3 with service gives
// 3 * 1024 + 64 = 3136.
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
    // 200 lies beyond the last slot number, so the check for slot 0 below can pass only if the
    // export wrote its result.
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    // Expecting slot 0 relies on earlier tests in the same process having released it, which is
    // why each test frees its slot at the end.
    ASSERT_EQ(slot, 0);
    // The start returns while the transfer is still running, so the status and the slot are read
    // only after this wait.
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5_comwork_ok(), 1);
    EXPECT_EQ(s5_svaz_state(), 10);
    // Progress is worked out from the index of the last block, not the count: 1023 * 100 / 1024 =
    // 99.9, which rounds to 100.
    EXPECT_EQ(s5_processed(), uint8_t(std::lround((c.blocks - 1) * 100.0 / c.blocks)));
    const session::result_slot& s = session::slot_at(slot);
    EXPECT_EQ(s.kind, session::slot_kind::image);
    EXPECT_EQ(s.block_count, c.blocks);
    EXPECT_EQ(s.memory_size_code, c.memory_code);
    EXPECT_EQ(s.service_area, c.service);
    // Must stop the test on failure, because the loop below indexes the data by the expected block
    // count.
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

// Shares its suite name with the parameterized tests without a clash, since those are registered
// under the Geometry/ prefix.
TEST(DownloadImage, ArchiveFileIsServedAndReceivedByteForByte) {
    s5sim::gen_options g;
    g.memory_code = 2;
    g.service_area = false;
    g.seed = 7;
    const std::vector<uint8_t> image = s5sim::render(s5sim::make_model(g));
    surel::test::scoped_config_dir files;
    const std::string path = files.path() + "/meter.ss5";
    {
        // The inner scope closes the stream, so the whole file is on disk before the simulator is
        // started on it.
        std::ofstream out(path, std::ios::binary);
        // The seven signature bytes are followed by zeros up to 36, which makes the header exactly
        // one block long and leaves the image aligned to blocks.
        const uint8_t header[36] = {44, 155, 0, 19, 16, 90, 13};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    meter_on_pty meter({"--image-file", path}, 2);
    uint8_t slot = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(s5_comwork_ok(), 1);
    // Equality with the bare image also shows that the file's header record is not sent as part of
    // the archive.
    EXPECT_EQ(session::slot_at(slot).data, image);
    EXPECT_EQ(session::slot_at(slot).memory_size_code, 2);
    s5_free_data(slot);
}

// One way for a download to fail: the simulator arguments that provoke it, the link status it must
// end with and how much of the image must survive.
struct failure_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t status;
    int32_t blocks_kept; // blocks of the image that must hold what the meter sent; -1 = no image
    bool refused_block = false; // the last block received was refused: no acknowledgement follows it
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class DownloadFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(DownloadFailure, EndsWithItsStatusAndNoMoreImageThanReceived) {
    const failure_case& c = GetParam();
    meter_on_pty meter(c.sim_args, 2);
    const std::string trace = meter.config.path() + "/line.log";
    // Set before the start, so that the log covers the exchange from its first byte.
    meter.config.add_ini_line("trace=" + trace);
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_EQ(s5_svaz_state(), c.status);
    // Kept as a reference, so the check after the release sees the slot's new state and not an old
    // copy.
    const session::result_slot& s = session::slot_at(slot);
    EXPECT_EQ(s.kind, session::slot_kind::image) << "a failed download keeps its slot until released";
    if (c.blocks_kept < 0) {
        EXPECT_FALSE(s.has_data());
    } else {
        ASSERT_TRUE(s.has_data());
        // Only the type byte is compared here, because a kept block may have a wrong check byte.
        // With --bad-check-block 3 the count is 4: blocks 0 to 2 and the refused block 3 itself.
        for (int32_t b = 0; b < c.blocks_kept; ++b)
            EXPECT_EQ(s.data[size_t(b) * 36], 71) << "block " << b;
    }
    // Nothing is written after the last block received when that block was refused.
    std::ifstream in(trace);
    std::string line, last;
    // Remembers the last line that shows bytes sent (">> ") or received ("<< "); other log lines,
    // such as "-- close", are passed over.
    while (std::getline(in, line))
        if (line.find(">> ") != std::string::npos || line.find("<< ") != std::string::npos)
            last = line;
    // A received line in last place means that no answer went out after the refused block. If the
    // log held no traffic at all, last would be empty and the check would fail too.
    if (c.refused_block) {
        EXPECT_NE(last.find("<< "), std::string::npos) << "last line traffic: " << last;
    }
    s5_free_data(slot);
    EXPECT_EQ(s.kind, session::slot_kind::free);
}

// Faults before any image block arrives leave no data (-1). The wrong type byte in block 5 keeps
// blocks 0 to 4, while the line that dies after block 2 keeps 0 to 2 and makes no claim about the
// last traffic, as no block was refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailure,
    ::testing::Values(failure_case{"silent_meter", {"--silent"}, 2, -1},
                      failure_case{"no_flash", {"--no-flash"}, 4, -1},
                      failure_case{"wrong_wake_reply", {"--wake-reply", "77"}, 3, -1},
                      failure_case{"memory_code_4", {"--header-memory-byte", "4"}, 9, -1, true},
                      failure_case{"service_byte_7", {"--header-service-byte", "7"}, 9, -1, true},
                      failure_case{"wrong_type_byte", {"--wrong-type-block", "5"}, 9, 5, true},
                      failure_case{"bad_check_byte", {"--bad-check-block", "3"}, 9, 4, true},
                      failure_case{"line_dies", {"--die-after-block", "2"}, 9, 3}),
    [](const ::testing::TestParamInfo<failure_case>& i) { return std::string(i.param.name); });

TEST(DownloadFailure, PortThatCannotOpenIsAConnectionError) {
    surel::test::scoped_config_dir config;
    config.map_port(1, config.path() + "/absent");
    uint8_t slot = 0;
    // The start itself succeeds; the port that cannot be opened shows up only in the final status,
    // the same 3 as for a wrong wake reply.
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_EQ(s5_svaz_state(), 3);
    s5_free_data(slot);
}

TEST(DownloadFailure, BadCheckBlockIsKeptInTheImage) {
    meter_on_pty meter({"--bad-check-block", "3"}, 2);
    uint8_t slot = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    const session::result_slot& s = session::slot_at(slot);
    // Block 3 ends at byte 144, so a shorter image must stop the test before the pointers below
    // are formed.
    ASSERT_GE(s.data.size(), 4u * 36);
    // The block before the damaged one must still add up, which pins the fault to block 3.
    EXPECT_TRUE(block_sums_to_255(&s.data[2 * 36]));
    EXPECT_FALSE(block_sums_to_255(&s.data[3 * 36])) << "the refused block stays where it arrived";
    s5_free_data(slot);
}

TEST(DownloadBreak, ShowsBreakingForThreeSecondsThenIdle) {
    meter_on_pty meter({"--pace"}, 2); // 57600 bit/s: about 6.4 ms a block
    uint8_t slot = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    // Ten percent of 1024 blocks is about 103 blocks, or some 0.7 s of paced line time, so most of
    // the download is still ahead when the break comes.
    ASSERT_TRUE(wait_until([] { return s5_processed() >= 10; }, 10000));
    const uint8_t at_break = s5_processed();
    s5_break_obmen();
    ASSERT_TRUE(wait_until([] { return s5_svaz_state() == 8; }, 500));
    const auto breaking = std::chrono::steady_clock::now();
    // While the breaking status is shown the exchange still counts as running.
    EXPECT_EQ(s5_comwork_finished(), 0);
    ASSERT_TRUE(wait_until([] { return s5_svaz_state() != 8; }, 5000));
    const auto idle = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_finished(1000));
    EXPECT_EQ(s5_svaz_state(), 0);
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_GE(s5_processed(), at_break);
    // The worker may complete a few more blocks before it notices the break; one percent is about
    // ten blocks.
    EXPECT_LE(s5_processed(), at_break + 1);
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(idle - breaking).count();
    std::printf("link status 8 held for %lld ms\n", static_cast<long long>(held));
    // Both ends of the interval are seen by polling. Seeing the start late shortens the measured
    // time and seeing the end late lengthens it, hence the margins around 3000 ms.
    EXPECT_GE(held, 2950);
    EXPECT_LE(held, 3400);
    s5_free_data(slot);
}

TEST(DownloadRelease, FreeingARunningDownloadStopsItsWorker) {
    meter_on_pty meter({"--pace"}, 2);
    uint8_t slot = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_until([] { return s5_processed() >= 2; }, 10000));
    s5_free_data(slot);
    // Checked without a wait: the worker must have ended by the time the release returns.
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_FALSE(session::slot_at(slot).has_data());
    // The port was closed and its lock released: it opens again.
    com::open_link_port(2400, 2.0f);
    EXPECT_TRUE(com::write_byte(0));
    com::close_port();
}

TEST(DownloadSpeedSwitch, SwitchTo2400StillSendsItsCodeAndReopens) {
    // The second argument divides 115200 bit/s: 2 gives 57600, and 48 gives the 2400 that the test
    // is about.
    meter_on_pty meter({}, 48);
    const std::string trace = meter.config.path() + "/line.log";
    meter.config.add_ini_line("trace=" + trace);
    uint8_t slot = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5_comwork_ok(), 1);
    s5_free_data(slot);
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    size_t at = 0;
    // Each text is searched from where the one before it was found, so the list checks order as
    // well as presence. The second "at 2400" has to follow the reopening and cannot be met by the
    // first.
    for (const char* expected : {"at 2400", ">> 12", "<< C6", ">> 0A", "-- close", "-- open COM1", "at 2400", ">> 71"}) {
        const size_t found = log.find(expected, at);
        // Stops the test on a miss, so that npos never becomes the next search offset.
        ASSERT_NE(found, std::string::npos) << expected << " missing after offset " << at;
        at = found;
    }
}

// A caller's claim of an image larger than any meter holds is refused before
// anything is allocated (it used to abort the host with bad_alloc); claims up
// to the largest image, with a longer copied buffer, still make a slot.
TEST(ForceArchiveArr, ClaimsBeyondTheLargestImageAreRefusedWithNoSlotTaken) {
    // One byte more than the largest valid last index below, since the export takes the index of
    // the last byte and not a length.
    std::vector<uint8_t> image(200001, 0);
    struct claim {
        int32_t last_index, block_count;
        int32_t expected;
    };
    // Either number alone can cause a refusal: a block count one over the limit, or a last index
    // so large that adding one would overflow 32 bits. A negative block count is accepted and
    // still takes a slot.
    const claim claims[] = {
        {100, 0x7fffffff, S5_START_NO_SLOT},
        {100, S5_MAX_IMAGE_BLOCKS + 1, S5_START_NO_SLOT},
        {0x7fffffff, 1024, S5_START_NO_SLOT},
        {200000, S5_MAX_IMAGE_BLOCKS, S5_START_OK},
        {100, -5, S5_START_OK},
    };
    for (const claim& c : claims) {
        uint8_t slot = 200;
        EXPECT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), c.last_index, c.block_count, 4, 1),
                  c.expected)
            << c.last_index << ", " << c.block_count;
        if (c.expected == S5_START_OK)
            s5_free_data(slot);
        else
            EXPECT_EQ(slot, 200) << "no slot handed out";
    }
    // Nothing was left taken: all 101 slots are still free.
    std::vector<uint8_t> slots;
    uint8_t slot = 200;
    // Takes one-block images (last index 35) until the export refuses. A slot lost by a refused
    // claim would make the count fall short.
    while (s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 35, 1, 1, 0) == S5_START_OK)
        slots.push_back(slot);
    EXPECT_EQ(slots.size(), size_t(S5_SLOT_COUNT));
    for (uint8_t s : slots)
        s5_free_data(s);
}
