// Result slots, start codes and status bytes of the session layer.
#include "meter_on_pty.h"
#include "session.h"

#include <gtest/gtest.h>
#include <vector>

using namespace surel;
using surel::test::meter_on_pty;
using surel::test::wait_finished;

namespace {

// One 36-byte block: 35 bytes of data and a check byte that is 255 minus their sum. Only the first
// byte is non-zero, so the check is 255 - 71 = 184.
std::vector<uint8_t> one_block_image() {
    std::vector<uint8_t> image(36, 0);
    image[0] = 71;
    image[35] = 255 - 71;
    return image;
}

} // namespace

// Reads the session's process-wide status, so it holds only while no exchange has run in this
// process. Before the first one the session counts as finished and successful.
TEST(Session, InitialStatus) {
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_comwork_ok(), 1);
    EXPECT_EQ(s5_processed(), 0);
    EXPECT_EQ(s5_svaz_state(), 0);
    s5_force_svaz_state(7);
    EXPECT_EQ(s5_svaz_state(), 7);
}

// Fills the slot table, then tries both ways of starting. Code 2 means no slot is free, and a
// refused start must leave the caller's slot number and the session status alone.
TEST(Session, AllSlotsTakenRefusesEveryStartAndChangesNothing) {
    const auto image = one_block_image();
    for (int i = 0; i < S5_SLOT_COUNT; ++i) {
        uint8_t slot = 200;
        // 35 is the index of the last byte of the 36-byte image, and the 1 after it is the block
        // count.
        ASSERT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 35, 1, 1, 0), 0);
        EXPECT_EQ(slot, i) << "the lowest free slot is taken";
    }
    // A recognisable state, so that a refused start which reset it would be noticed.
    s5_force_svaz_state(4);
    uint8_t slot = 77;
    EXPECT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 35, 1, 1, 0), 2);
    EXPECT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 2);
    EXPECT_EQ(slot, 77);
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_svaz_state(), 4);

    // A released slot is the next one handed out; releasing twice is harmless.
    s5_free_data(42);
    s5_free_data(42);
    // These numbers lie outside the table and must be ignored.
    s5_free_data(101);
    s5_free_data(255);
    EXPECT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 35, 1, 1, 0), 0);
    EXPECT_EQ(slot, 42);
    // The table is shared by the whole process, so later tests need the slots back.
    for (int i = 0; i < S5_SLOT_COUNT; ++i)
        s5_free_data(uint8_t(i));
    EXPECT_EQ(session::find_slot(0)->kind, session::slot_kind::free);
    EXPECT_FALSE(session::find_slot(0)->has_data());
}

// Code 3 rejects the device type before a slot is taken, so the caller's number stays 9.
TEST(Session, UnservedDeviceTypeIsRefused) {
    uint8_t slot = 9;
    EXPECT_EQ(s5_download_arc(4, &slot), 3);
    const auto image = one_block_image();
    EXPECT_EQ(s5_force_archive_arr(0, &slot, image.data(), 35, 1, 1, 0), 3);
    EXPECT_EQ(slot, 9);
    EXPECT_EQ(s5_comwork_finished(), 1);
}

// The silent meter keeps the first download waiting for a reply, which leaves time to attempt a
// second one. Code 1 means busy.
TEST(Session, StartWhileADownloadRunsIsBusy) {
    meter_on_pty meter({"--silent"});
    uint8_t first = 0;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &first), 0);
    EXPECT_EQ(s5_comwork_finished(), 0);
    s5_force_svaz_state(1);
    uint8_t second = 55;
    EXPECT_EQ(s5_download_arc(S5_DEVICE_METER, &second), 1);
    EXPECT_EQ(second, 55);
    // Releasing the running exchange's slot stops its worker promptly.
    const auto start = std::chrono::steady_clock::now();
    s5_free_data(first);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // Nothing waits for the worker here: s5_free_data itself must not return before the exchange
    // has ended, and an exchange cut short counts as failed.
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_comwork_ok(), 0);
}

// The image holds 100 bytes beyond its 1088 blocks, and these must be kept too.
TEST(Session, ForcedImageIsCopiedAndSlotGeometryKept) {
    std::vector<uint8_t> image(1088 * 36 + 100);
    // The pattern repeats every 256 bytes and not every 36, so blocks that were shifted or swapped
    // would not compare equal.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    uint8_t slot = 0;
    ASSERT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), int32_t(image.size() - 1), 1088, 1, 1), 0);
    const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::image);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->block_count, 1088);
    EXPECT_EQ(s->memory_size_code, 1);
    EXPECT_EQ(s->service_area, 1);
    EXPECT_EQ(s->data, image);
    s5_free_data(slot);

    // A buffer shorter than the blocks it claims is padded, never read past.
    ASSERT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 35, 1024, 1, 0), 0);
    // One block was supplied but 1024 claimed, so the slot must grow to 1024 * 36 = 36864 bytes.
    EXPECT_EQ(session::slot_at(slot).data.size(), 1024u * 36);
    s5_free_data(slot);
}

// The type code and ok are expected separately, because 255 appears both for an unknown type and
// for a failed exchange.
struct type_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t expected_type;
    uint8_t expected_ok;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const type_case& c, std::ostream* os) { *os << c.name; }

class GetType : public ::testing::TestWithParam<type_case> {};

TEST_P(GetType, MapsTheTypeReply) {
    const type_case& c = GetParam();
    // Set before the exchange so that the silent row gives up quickly.
    s5_timeout(0.5f);
    meter_on_pty meter(c.sim_args);
    // 7 is neither result, so an ok that is never written fails.
    uint8_t ok = 7;
    EXPECT_EQ(s5_get_type(&ok), c.expected_type);
    EXPECT_EQ(ok, c.expected_ok);
    EXPECT_EQ(s5_comwork_finished(), 1);
}

// The meter is 5 with or without flash, reply 55 maps to 4 and 24 to 0. An unlisted reply such as
// 99 gives 255 with ok 1, since the exchange itself worked; a wrong or missing wake reply gives
// 255 with ok 0.
INSTANTIATE_TEST_SUITE_P(
    Replies, GetType,
    ::testing::Values(type_case{"meter", {}, 5, 1}, type_case{"no_flash", {"--no-flash"}, 5, 1},
                      type_case{"type55", {"--type-reply", "55"}, 4, 1}, type_case{"type24", {"--type-reply", "24"}, 0, 1},
                      type_case{"unknown_type", {"--type-reply", "99"}, 255, 1},
                      type_case{"wrong_wake", {"--wake-reply", "77"}, 255, 0}, type_case{"silent", {"--silent"}, 255, 0}),
    [](const ::testing::TestParamInfo<type_case>& i) { return std::string(i.param.name); });
