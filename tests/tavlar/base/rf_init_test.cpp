/*
 * Checks the list of four recently opened paths, its text file and the menu captions made from it.
 * A list is bound to a file path; load fills the slots from that file, add and remove change their
 * order, and save writes them back under a fixed heading. An unused slot holds "---" in memory and
 * in the file alike. The fixture gives each test its own temporary folder, so the file is missing
 * at first.
 */
#include "base/rf_init.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using tavlar::recent_files;

namespace {

class RecentFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/rf_testXXXXXX";
        dir_ = mkdtemp(pattern);
        file_ = dir_ / "tavlexs.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Reads the file itself and not the list, so the tests see the exact text on disk.
    std::string contents() const {
        std::ifstream in(file_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_, file_;
};

std::array<std::string, 4> slots(std::string a, std::string b, std::string c, std::string d) {
    return {a, b, c, d};
}

} // namespace

TEST_F(RecentFiles, MissingOrForeignFileIsReplacedByTheDefault) {
    const std::string empty_file = "[The recent files]\n---\n---\n---\n---\n";
    recent_files list(file_);
    list.load();
    EXPECT_EQ(contents(), empty_file);
    EXPECT_EQ(list.filled(), 0u);

    // Opening the stream truncates the file, so the default text written by the first load is gone
    // and only the foreign heading remains.
    std::ofstream(file_) << "[Something else]\n/a.ss5\n";
    list.load();
    EXPECT_EQ(contents(), empty_file);
    EXPECT_EQ(list.entries(), slots("---", "---", "---", "---"));

    // Lines written elsewhere with CR LF still read back.
    std::ofstream(file_) << "[The recent files]\r\n/x/a.ss5\r\n/x/b.ss5\r\n---\r\n";
    // The file has just three slot lines; the missing fourth one reads as unused.
    list.load();
    EXPECT_EQ(list.entries(), slots("/x/a.ss5", "/x/b.ss5", "---", "---"));
    EXPECT_EQ(list.filled(), 2u);
}

TEST_F(RecentFiles, AFileThatNoLongerOpensLeavesTheList) {
    recent_files list(file_);
    list.load();
    for (const char* p : {"A", "B", "C", "D"})
        list.add(p);
    // Removal closes the gap: D, C, B, A becomes D, B, A and the free slot moves to the end.
    EXPECT_TRUE(list.remove("C"));
    EXPECT_EQ(list.entries(), slots("D", "B", "A", "---"));
    EXPECT_FALSE(list.remove("C"));
    EXPECT_EQ(list.filled(), 3u);
}

TEST_F(RecentFiles, OpeningMovesAPathToTheFront) {
    recent_files list(file_);
    list.load();
    EXPECT_TRUE(list.add("A"));
    EXPECT_TRUE(list.add("B"));
    EXPECT_TRUE(list.add("C"));
    EXPECT_EQ(list.entries(), slots("C", "B", "A", "---"));
    EXPECT_TRUE(list.add("B"));
    EXPECT_EQ(list.entries(), slots("B", "C", "A", "---"));
    EXPECT_TRUE(list.add("A"));
    EXPECT_EQ(list.entries(), slots("A", "B", "C", "---"));
    // The return value tells whether the list changed. A is already in front, so nothing moves.
    EXPECT_FALSE(list.add("A"));
    EXPECT_EQ(list.entries(), slots("A", "B", "C", "---"));
    EXPECT_TRUE(list.add("a")); // paths compare exactly
    EXPECT_TRUE(list.add("D"));
    // Two paths went in since A, B, C: "a" filled the last free slot, and D then pushed out C, the
    // last entry.
    EXPECT_EQ(list.entries(), slots("D", "a", "A", "B"));

    EXPECT_TRUE(list.add("E")); // the oldest drops out
    EXPECT_EQ(list.entries(), slots("E", "D", "a", "A"));

    list.save();
    EXPECT_EQ(contents(), "[The recent files]\nE\nD\na\nA\n");
    recent_files again(file_);
    again.load();
    EXPECT_EQ(again.entries(), list.entries());
}

TEST_F(RecentFiles, UnwritableFileIsReported) {
    recent_files list(dir_ / "missing-folder" / "tavlexs.ini");
    // With no file to read, load has to write the default one, and that fails because the folder
    // does not exist.
    EXPECT_THROW(list.load(), std::runtime_error);
    EXPECT_THROW(list.save(), std::runtime_error);
}

TEST(RecentItemCaption, LongPathsKeepTheirEnds) {
    EXPECT_EQ(tavlar::recent_item_caption(1, "/arc/05_03_08.ss5"), "&1 /arc/05_03_08.ss5");
    // The longest path of this test that stays whole has 33 characters; the one of 34 letters
    // below is already cut.
    const std::string p33(33, 'x');
    EXPECT_EQ(tavlar::recent_item_caption(2, p33), "&2 " + p33);
    const std::string p40 = "/home/user/archives/dev1234/05_03_08.ss5";
    ASSERT_EQ(p40.size(), 40u);
    // The first 15 and the last 16 characters stay, with three dots between them, so the 40
    // characters shrink to 34.
    EXPECT_EQ(tavlar::recent_item_caption(3, p40), "&3 /home/user/arch...234/05_03_08.ss5");
    // Characters, not bytes: a Cyrillic path of 34 letters is cut at letters.
    std::string cyr;
    // The three middle letters differ from the rest, so the expected text shows that exactly those
    // are dropped: 15 kept, 3 replaced by dots, 16 kept.
    for (int i = 0; i < 34; ++i)
        cyr += i < 15 ? "а" : (i < 18 ? "б" : "в");
    std::string expected = "&4 ";
    for (int i = 0; i < 15; ++i)
        expected += "а";
    expected += "...";
    for (int i = 0; i < 16; ++i)
        expected += "в";
    EXPECT_EQ(tavlar::recent_item_caption(4, cyr), expected);
}
