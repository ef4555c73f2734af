/*
 * Runs tlstring, a list of name=value lines bound to a file, against real files in a scratch
 * folder. The fixture gives a test an empty folder, the test puts text on disk, edits it through a
 * list, and compares what the file then holds byte for byte. Edits stay in the list until save(),
 * and a list sees changes made by others only after reload(), so the order of these calls matters
 * in the tests.
 */
#include "lstring.h"

#include "file_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using surel::tlstring;

namespace {

class LstringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart. Tests in one process
        // share the path, so the folder is cleared before use as well as afterwards.
        dir_ = fs::temp_directory_path() / ("lstring_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = (dir_ / "surelcom.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream closes at the end
    // of the statement, so the text is on disk before a list opens the file.
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string read() const { return surel::test::file_text(file_); }

    fs::path dir_;
    std::string file_;
};

TEST_F(LstringTest, FindsValuesByExactNameAndTreatsEmptyValueAsMissing) {
    write("COM1=/dev/pts/7\r\nprib_0_name=Boiler=2\r\nprib_0_path=\nplain line\nprib_0_name=second\n");
    tlstring list(file_);
    ASSERT_EQ(list.lines().size(), 5u);
    EXPECT_EQ(list.lines()[0], "COM1=/dev/pts/7"); // CR of a CRLF file dropped
    EXPECT_EQ(list.find("prib_0_name"), 1);        // first of two lines
    // The name ends at the first "=", so the second one belongs to the value.
    EXPECT_EQ(list.value("prib_0_name"), "Boiler=2");
    EXPECT_EQ(list.find("prib_0_path"), 2);
    // find() still gives the index of a line with nothing after "=", but value() answers nullopt,
    // so callers need no separate check for an empty value.
    EXPECT_EQ(list.value("prib_0_path"), std::nullopt);
    // A mere prefix of a name, a line without "=" and an empty name all give -1.
    EXPECT_EQ(list.find("prib_0"), -1);
    EXPECT_EQ(list.find("plain line"), -1);
    EXPECT_EQ(list.find(""), -1);
}

TEST_F(LstringTest, SaveWritesAllLinesAndReloadSeesOtherWriters) {
    write("COM2=/dev/ttyUSB0\nprib485s5_0_name=01 old\n");
    tlstring a(file_);
    // Loaded before a changes the file, so b still holds the "01 old" line. Without the reload()
    // below, its save would bring that line back.
    tlstring b(file_);

    a.remove(a.find("prib485s5_0_name"));
    a.add("prib485s5_0_name", "01 new");
    a.save();
    EXPECT_EQ(read(), "COM2=/dev/ttyUSB0\nprib485s5_0_name=01 new\n");

    b.reload();
    b.add("prib_0_name", "x");
    b.save();
    EXPECT_EQ(read(), "COM2=/dev/ttyUSB0\nprib485s5_0_name=01 new\nprib_0_name=x\n");
}

TEST_F(LstringTest, LineBreaksInTextCannotAddLines) {
    tlstring list(file_);
    // Both "\n" and "\r" turn into a space. If they were written as they are, the name would
    // smuggle in a COM1 line that maps a port.
    list.add("prib_0_name", "meter\nCOM1=/dev/sda\r");
    list.save();
    EXPECT_EQ(read(), "prib_0_name=meter COM1=/dev/sda \n");
}

TEST_F(LstringTest, MissingFileLoadsEmptyAndCreateIfMissingKeepsExisting) {
    // Neither "a" nor "b" exists yet, so creating the file has to create both folders too.
    const std::string nested = (dir_ / "a" / "b" / "surelcom.ini").string();
    tlstring list(nested);
    EXPECT_TRUE(list.lines().empty());
    surel::create_file_if_missing(nested);
    EXPECT_TRUE(fs::exists(nested));
    EXPECT_EQ(fs::file_size(nested), 0u);

    write("COM1=/dev/null\n");
    surel::create_file_if_missing(file_);
    EXPECT_EQ(read(), "COM1=/dev/null\n");
}

TEST_F(LstringTest, SaveReplacesThroughSymlinkKeepsModeAndLeavesNoTemporaryFile) {
    const fs::path real = dir_ / "real.ini";
    std::ofstream(real) << "COM1=/dev/null\n";
    ::chmod(real.c_str(), 0600);
    fs::create_symlink(real, file_);

    tlstring list(file_);
    list.add("prib_0_name", "m");
    list.save();

    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(read(), "COM1=/dev/null\nprib_0_name=m\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The two entries are real.ini and the link. A third would be a temporary file left behind by
    // save().
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

TEST_F(LstringTest, FailuresThrowWithTheReasonAndLeaveTheFileAsItWas) {
    // A folder where the file should be cannot be read.
    fs::create_directories(dir_ / "folder.ini");
    EXPECT_THROW(tlstring((dir_ / "folder.ini").string()), std::runtime_error);

    // A plain file where the folder should be: nothing can be written under it.
    write("COM1=/dev/null\n");
    tlstring list(file_);
    // The parent of inner.ini is a plain file, which counts as an error, unlike a file that is
    // just absent and loads as an empty list.
    EXPECT_THROW(list.rebind((dir_ / "surelcom.ini" / "inner.ini").string()); list.reload(),
                 std::runtime_error);
    list.add("prib_0_name", "m");
    try {
        list.save();
        FAIL() << "save under a plain file succeeded";
    } catch (const std::runtime_error& e) {
        // The list stays bound to the new path after the failed reload, so the message has to name
        // inner.ini.
        EXPECT_NE(std::string(e.what()).find("inner.ini"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read(), "COM1=/dev/null\n");
}

} // namespace
