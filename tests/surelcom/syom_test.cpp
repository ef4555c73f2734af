// Archive carrier commands against the simulated carrier: header, directory,
// download of a selected archive, clear, and every failure row.
#include "meter_on_pty.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <string>

using namespace surel::test;

namespace {

std::string name_of(const carrier_entry& e) { return surel::get_length_prefixed(e.type_name); }

// Checks how the last command ended: finished, with this result and this link state. The tests
// below expect state 10 after success, 2 from a silent carrier, 9 for data that fails its checks
// and 3 for a wrong or refusing reply.
void expect_ended(uint8_t result, uint8_t link) {
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_comwork_ok(), result);
    EXPECT_EQ(s5_svaz_state(), link);
}

TEST(Syom, HeaderAndDirectory) {
    meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,24,71"}, 12);
    uint8_t count = 0, header0 = 0, ok = 0;
    int32_t free_bytes = 0;
    s5_syom_gethead2(&count, &free_bytes, &header0, &ok);
    EXPECT_EQ(ok, 1);
    expect_ended(1, 10);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(header0, 0x21);
    // Four images of 1088 blocks stored in 256-byte pages.
    EXPECT_EQ(free_bytes, (8192 - 4 * 153) * 256);

    struct want {
        uint8_t type;
        const char* russian;
    };
    const want types[] = {{71, "архив стационара V3"}, {55, "архив стационара V2.1"},
                          {24, "архив стационара V1.1 (без часов)"}, {71, "архив стационара V3"}};
    // The type names follow the current language, so it is set before any entry is read.
    s5_change_language(0);
    for (uint8_t i = 0; i < count; ++i) {
        carrier_entry e{};
        s5_syom_getdirentry(i, &e, &ok);
        ASSERT_EQ(ok, 1) << int(i);
        expect_ended(1, 10);
        EXPECT_EQ(e.index, i);
        EXPECT_EQ(e.type_code, types[i].type);
        EXPECT_EQ(name_of(e), types[i].russian);
        // The simulated entries differ in a regular way, which exposes a mix-up of entries: entry
        // 2 has device 20222, dated 12 October at 11:30.
        EXPECT_EQ(+e.device_number, 20000u + i * 111u);
        EXPECT_EQ(+e.month, 12 - i);
        EXPECT_EQ(+e.day, 10 + i);
        EXPECT_DOUBLE_EQ(+e.time_of_day, ((9 + i) * 60 + i * 15) / 1440.0);
    }
    s5_change_language(1);
    carrier_entry e{};
    s5_syom_getdirentry(1, &e, &ok);
    EXPECT_EQ(name_of(e), "stationary archive V2.1");
    // The language setting belongs to no object here, so it would outlast this test unless it is
    // put back.
    s5_change_language(0);
}

TEST(Syom, SelectedArchiveAnswersTheDownloadThenClear) {
    meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,71"}, 2);
    carrier_entry e{};
    uint8_t ok = 0;
    // Reading an entry also selects its archive for the next download, so this call must come
    // before s5_download_arc. Entry 2 has the same type as entry 0, and only the device number
    // tells them apart.
    s5_syom_getdirentry(2, &e, &ok);
    ASSERT_EQ(ok, 1);
    uint8_t slot = 200;
    // Returning 0 only means that the download has started. Its result and the slot may be used
    // after wait_finished().
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), 0);
    ASSERT_TRUE(wait_finished());
    ASSERT_EQ(s5_comwork_ok(), 1);
    int32_t serial = 0;
    uint8_t valid = 0;
    ASSERT_EQ(s5statd3_getarc_serial(slot, &serial, &valid), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(serial, int32_t(e.device_number)) << "the archive of entry 2";
    s5_free_data(slot);

    s5_syom_format(&ok);
    EXPECT_EQ(ok, 1);
    expect_ended(1, 10);
    // Starts from 9 so that the 0 expected below must have been written by the call.
    uint8_t count = 9;
    int32_t free_bytes = 0;
    s5_syom_gethead(&count, &free_bytes, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(count, 0);
    // After the clear all 8192 pages are free again.
    EXPECT_EQ(free_bytes, 8192 * 256);
}

TEST(Syom, SilentCarrier) {
    meter_on_pty carrier({"--mode", "carrier", "--silent"});
    uint8_t count = 9, ok = 9;
    int32_t free_bytes = 9;
    s5_syom_gethead(&count, &free_bytes, &ok);
    EXPECT_EQ(ok, 0);
    // A failed header read sets count and free bytes to 0, whereas a failed entry read leaves the
    // caller's entry alone, as the index 77 below shows.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(free_bytes, 0);
    expect_ended(0, 2);
    carrier_entry e{};
    e.index = 77;
    s5_syom_getdirentry(0, &e, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(e.index, 77) << "the entry keeps its previous contents";
    expect_ended(0, 2);
}

// One failure row: extra simulator arguments that cause the fault, the command to run and the link
// state it must end in.
struct failure_case {
    const char* name;
    std::vector<std::string> sim_args;
    enum { header, entry, entry_beyond, clear } command;
    uint8_t link;
};
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class SyomFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(SyomFailure, EndsWithItsStatus) {
    const failure_case& c = GetParam();
    std::vector<std::string> args{"--mode", "carrier"};
    // The row's arguments go after the carrier mode, which all rows share.
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    meter_on_pty carrier(args);
    uint8_t ok = 9, count = 9;
    int32_t free_bytes = 9;
    carrier_entry e{};
    switch (c.command) {
    case failure_case::header:
        s5_syom_gethead(&count, &free_bytes, &ok);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(free_bytes, 0);
        break;
    case failure_case::entry: s5_syom_getdirentry(1, &e, &ok); break;
    case failure_case::entry_beyond: s5_syom_getdirentry(200, &e, &ok); break;
    case failure_case::clear: s5_syom_format(&ok); break;
    }
    EXPECT_EQ(ok, 0);
    expect_ended(0, c.link);
}

// Data that arrives but is wrong or absent ends in link state 9: a bad check, another index, an
// entry that is not stored. A wrong reply to a command, or a refused clear, ends in state 3.
INSTANTIATE_TEST_SUITE_P(
    Rows, SyomFailure,
    ::testing::Values(failure_case{"header_check_wrong", {"--carrier-bad-check"}, failure_case::header, 9},
                      failure_case{"entry_check_wrong", {"--carrier-bad-check"}, failure_case::entry, 9},
                      failure_case{"entry_of_another_index", {"--carrier-wrong-index"}, failure_case::entry, 9},
                      failure_case{"entry_not_stored", {}, failure_case::entry_beyond, 9},
                      failure_case{"clear_confirmation_refused", {"--carrier-refuse-clear"}, failure_case::clear, 3},
                      failure_case{"wrong_reply_to_command", {"--carrier-command-reply", "198"}, failure_case::header, 3},
                      failure_case{"wrong_reply_to_clear", {"--carrier-command-reply", "198"}, failure_case::clear, 3}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
