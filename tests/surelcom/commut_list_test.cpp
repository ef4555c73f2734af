/*
 * Checks how commutator entries are stored in surelcom.ini and read back. Helpers convert between
 * strings and length-prefixed buffers. One test saves a list, compares the whole file and loads it
 * again; the other loads hand-written lines with halves missing.
 */
#include "config_dir.h"
#include "file_text.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using surel::test::scoped_config_dir;

void put(uint8_t* buffer, const std::string& text) {
    buffer[0] = static_cast<uint8_t>(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
}
std::string text(const uint8_t* buffer) { return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]); }

commut_entry entry(const std::string& name, const std::string& path) {
    commut_entry e{};
    put(e.name, name);
    put(e.path, path);
    return e;
}

TEST(CommutList, SaveStopsAtTheFirstEmptyPathAndKeepsOtherLines) {
    scoped_config_dir dir;
    dir.add_ini_line("prib_0_name=old");
    dir.add_ini_line("COM1=/dev/ttyUSB0");
    dir.add_ini_line("prib485s5_0_name=07 boiler");
    dir.add_ini_line("prib_3_path=9\\9");
    // Entry 1 is stored under its path for want of a name; entry 2 has no path and ends the list.
    const commut_entry saved[] = {entry("boiler", "3\\5"), entry("", "0/7"), entry("no path", ""),
                                  entry("after the gap", "1")};
    s5commut_savelist(saved, 3);

    // The old prib_3_path goes although the new list ends earlier; the prib485s5 line has another
    // prefix and stays.
    EXPECT_EQ(surel::test::file_text(dir.path() + "/surelcom.ini"), "COM1=/dev/ttyUSB0\n"
                                                       "prib485s5_0_name=07 boiler\n"
                                                       "prib_0_name=boiler\n"
                                                       "prib_0_path=3\\5\n"
                                                       "prib_1_name=0/7\n"
                                                       "prib_1_path=0/7\n");

    commut_entry loaded[4];
    // A length byte left at 0x5A would read as 90 characters, so untouched entries fail. The
    // argument 3 is the last index, not a count.
    std::memset(loaded, 0x5A, sizeof loaded);
    s5commut_loadlist(loaded, 3);
    EXPECT_EQ(text(loaded[0].name), "boiler");
    EXPECT_EQ(text(loaded[0].path), "3\\5");
    EXPECT_EQ(text(loaded[1].name), "0/7");
    EXPECT_EQ(text(loaded[1].path), "0/7");
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(text(loaded[i].name), "") << i;
        EXPECT_EQ(text(loaded[i].path), "") << i;
    }
}

TEST(CommutList, EntryMissingNameOrPathLoadsEmpty) {
    scoped_config_dir dir;
    dir.add_ini_line("prib_0_name=only a name");
    dir.add_ini_line("prib_1_path=2/4");
    dir.add_ini_line("prib_2_name=complete");
    dir.add_ini_line("prib_2_path=6");
    commut_entry loaded[3];
    // Half an entry loads empty but does not end the list: entry 2 is still read.
    s5commut_loadlist(loaded, 2);
    EXPECT_EQ(text(loaded[0].name), "");
    EXPECT_EQ(text(loaded[0].path), "");
    EXPECT_EQ(text(loaded[1].name), "");
    EXPECT_EQ(text(loaded[1].path), "");
    EXPECT_EQ(text(loaded[2].name), "complete");
    EXPECT_EQ(text(loaded[2].path), "6");
}

} // namespace
