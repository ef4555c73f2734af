/*
 * Checks how a list of named devices is stored in surelcom.ini and read back, with each device's
 * address taken from the start of its name. Saving writes one numbered line per used entry and
 * loading turns those lines into entries again, so the tests compare both the exact file text and
 * the loaded array. Each list test works in its own temporary configuration folder. Both list
 * calls take the index of the last entry, not the number of entries.
 */
#include "s5net485.h"

#include "config_dir.h"
#include "file_text.h"
#include "message_capture.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using surel::test::scoped_config_dir;

// Builds an entry with a length-prefixed name. The address is set separately from the name, so a
// test can mark an entry as unused while its name still starts with digits.
net485_entry entry(const std::string& name, int32_t address) {
    net485_entry e{};
    e.name[0] = static_cast<uint8_t>(name.size());
    std::memcpy(e.name + 1, name.data(), name.size());
    e.address = address;
    return e;
}

std::string name_of(const net485_entry& e) { return std::string(reinterpret_cast<const char*>(e.name + 1), e.name[0]); }

// Two digits give the number, and one digit followed directly by a colon gives that digit.
// Everything else is -1, including a lone digit and "5 :", where the colon comes one place too
// late.
TEST(Net485Address, ComesFromTheFirstTwoCharactersOfTheName) {
    const struct {
        const char* name;
        int32_t address;
    } cases[] = {
        {"07 boiler house", 7}, {"99", 99}, {"5:east", 5}, {"0:", 0}, {"boiler", -1},
        {"5-east", -1},         {"5", -1},  {"", -1},      {":5", -1}, {"5 :", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(surel::net485_address(c.name), c.address) << '"' << c.name << '"';
}

TEST(Net485List, RoundTripSkipsNegativeAddressesAndKeepsOtherLines) {
    scoped_config_dir dir;
    dir.add_ini_line("COM1=/dev/ttyUSB0");
    dir.add_ini_line("prib_0_name=behind a commutator");
    // The middle entry has a negative address and gets no line. The others keep their own index,
    // so the file goes from 0 to 2 with a gap.
    const net485_entry saved[] = {entry("07 boiler", 7), entry("12 skipped", -1), entry("5:east", 5)};
    s5net485_savelist(saved, 2);

    EXPECT_EQ(surel::test::file_text(dir.path() + "/surelcom.ini"), "COM1=/dev/ttyUSB0\n"
                                                       "prib_0_name=behind a commutator\n"
                                                       "prib485s5_0_name=07 boiler\n"
                                                       "prib485s5_2_name=5:east\n");

    net485_entry loaded[4];
    // The fill makes any entry that loading leaves untouched visible.
    std::memset(loaded, 0x5A, sizeof loaded);
    // Reads one entry more than was saved. Entry 1 was skipped and entry 3 never existed; both
    // must come back with an empty name and address -1.
    s5net485_loadlist(loaded, 3);
    EXPECT_EQ(name_of(loaded[0]), "07 boiler");
    EXPECT_EQ(loaded[0].address, 7);
    EXPECT_EQ(name_of(loaded[1]), "");
    EXPECT_EQ(loaded[1].address, -1);
    EXPECT_EQ(name_of(loaded[2]), "5:east");
    EXPECT_EQ(loaded[2].address, 5);
    EXPECT_EQ(name_of(loaded[3]), "");
    EXPECT_EQ(loaded[3].address, -1);
}

// Covers indices 0 and 1 only. Every line for those indices goes, the duplicate included, while
// index 2 lies beyond the list and stays.
TEST(Net485List, SavingAgainReplacesEarlierLinesWhereverTheyStand) {
    scoped_config_dir dir;
    dir.add_ini_line("prib485s5_0_name=01 first line");
    dir.add_ini_line("COM2=/dev/ttyS5");
    dir.add_ini_line("prib485s5_1_name=02 old");
    dir.add_ini_line("prib485s5_0_name=03 stray duplicate");
    dir.add_ini_line("prib485s5_2_name=04 beyond the list");

    const net485_entry first[] = {entry("10 a", 10), entry("11 b", 11)};
    s5net485_savelist(first, 1);
    // The second save must replace what the first one wrote, not add to it.
    const net485_entry second[] = {entry("20 c", 20), entry("21 d", 21)};
    s5net485_savelist(second, 1);

    // Kept lines hold their order, and the new ones follow at the end of the file.
    EXPECT_EQ(surel::test::file_text(dir.path() + "/surelcom.ini"), "COM2=/dev/ttyS5\n"
                                                       "prib485s5_2_name=04 beyond the list\n"
                                                       "prib485s5_0_name=20 c\n"
                                                       "prib485s5_1_name=21 d\n");
}

// Loading alone creates the missing file, and the entry without a line reads as unused.
TEST(Net485List, MissingFileIsCreatedAndLongNamesAreCutOnACharacterBoundary) {
    scoped_config_dir dir;
    const std::string ini = dir.path() + "/surelcom.ini";
    ASSERT_FALSE(std::filesystem::exists(ini));
    net485_entry loaded[1];
    s5net485_loadlist(loaded, 0);
    EXPECT_TRUE(std::filesystem::exists(ini));
    EXPECT_EQ(loaded[0].address, -1);

    std::string name = "42";
    while (name.size() < 300)
        name += "ж"; // two-byte letters from byte 2 on: byte 255 is the second half of one
    dir.add_ini_line("prib485s5_0_name=" + name);
    s5net485_loadlist(loaded, 0);
    // The name's length byte could hold 255, but that would keep half of a letter. The cut falls
    // back to 2 + 126 * 2 = 254 bytes, which ends on a whole letter.
    EXPECT_EQ(loaded[0].name[0], 254);
    EXPECT_EQ(name_of(loaded[0]), name.substr(0, 254));
    EXPECT_EQ(loaded[0].address, 42);
}

TEST(Net485List, UnreadableFileIsReportedAndNotOverwritten) {
    scoped_config_dir dir;
    // Must exist before the save, so that the error message is captured and can be examined.
    surel::test::message_capture messages;
    // A folder where the file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir.path() + "/surelcom.ini");
    const net485_entry saved[] = {entry("07 boiler", 7)};
    s5net485_savelist(saved, 0);

    const auto shown = messages.messages();
    // Fatal, because the checks below index the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].kind, S5_MSG_ERROR);
    EXPECT_NE(shown[0].text.find("surelcom.ini"), std::string::npos) << shown[0].text;
    // The folder is still in place, so the failed save did not remove it to make room for a new
    // file.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/surelcom.ini"));
}

} // namespace
