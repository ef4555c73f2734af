// The installer's pieces without windows: desktop-entry quoting, the
// default-application line, the manifest file and the created folders.
#include "installer/desktop_files.h"
#include "installer/folders.h"
#include "installer/install_steps.h"
#include "installer/manifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace installer;
namespace fs = std::filesystem;

TEST(DesktopEntry, ExecArgumentsAreQuotedAndEscaped) {
    struct {
        const char* argument;
        const char* value; // as it stands in the file
    } cases[] = {
        {"/opt/surel/tavlar", "/opt/surel/tavlar"},
        {"tavlar", "tavlar"},
        {"/home/ivan/Мои программы/tavlar", "\"/home/ivan/Мои программы/tavlar\""},
        {"/x/a$b`c\"d/tavlar", "\"/x/a\\\\$b\\\\`c\\\\\"d/tavlar\""},
        {"/x/back\\slash/tavlar", "\"/x/back\\\\\\\\slash/tavlar\""},
        {"/x/100%/tavlar", "\"/x/100%%/tavlar\""},
        {"/x/semi;colon/tavlar", "\"/x/semi;colon/tavlar\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exec_argument(c.argument), c.value) << c.argument;
}

TEST(DefaultApplication, SetAndRemovedWithoutTouchingOtherLines) {
    const std::string type = "application/x-surel-archive";
    const std::string id = "surel-tavlar.desktop";
    struct {
        const char* before;
        const char* with;
    } cases[] = {
        {"", "[Default Applications]\napplication/x-surel-archive=surel-tavlar.desktop;\n"},
        {"[Added Associations]\ntext/plain=gedit.desktop;\n",
         "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n"
         "application/x-surel-archive=surel-tavlar.desktop;\n"},
        {"[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-surel-archive=old.desktop;\n",
         "[Default Applications]\ntext/plain=gedit.desktop;\napplication/x-surel-archive=surel-tavlar.desktop;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(with_default_application(c.before, type, id), c.with) << c.before;
    // Removal gives back the first two texts; a replaced default of another program is not restored.
    EXPECT_EQ(without_default_application(cases[0].with, type, id), "");
    EXPECT_EQ(without_default_application(cases[1].with, type, id), cases[1].before);
    EXPECT_EQ(without_default_application(cases[2].with, type, id), "[Default Applications]\ntext/plain=gedit.desktop;\n");
    // Someone else's default since then stays.
    const std::string other = "[Default Applications]\napplication/x-surel-archive=other.desktop;\n";
    EXPECT_EQ(without_default_application(other, type, id), other);
}

class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/installer_core_testXXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(TempFolder, ManifestKeepsOddPathsAndTakesOverEarlierEntries) {
    manifest earlier;
    earlier.install_path = "/old/place";
    earlier.add_file("/old/place/tavlar");
    earlier.add(manifest_entry::kind::key, {"Software\\Surel\\stat_3"});

    manifest m;
    m.install_path = dir_.string() + "/with\ttab\nand line\\";
    m.display_name = "Работа с архивом";
    m.uninstall_program = m.install_path + "/uninst";
    m.langid = 1;
    m.add_folders({dir_ / "a", dir_ / "a/b"});
    m.add_file(m.install_path + "/tavlar");
    m.add_file(m.install_path + "/tavlar"); // once only
    m.add(manifest_entry::kind::value, {"Software\\Surel\\stat_3", "Version"});
    m.add(manifest_entry::kind::default_app, {"/h/.config/mimeapps.list", "application/x-surel-archive", "surel-tavlar.desktop"});
    m.take_over(earlier);

    const fs::path file = dir_ / "settings" / "uninstall.manifest";
    write_manifest(file, m);
    auto back = read_manifest(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->install_path, m.install_path);
    EXPECT_EQ(back->display_name, m.display_name);
    EXPECT_EQ(back->uninstall_program, m.uninstall_program);
    EXPECT_EQ(back->langid, 1);
    EXPECT_EQ(back->entries, m.entries);
    // The earlier installation created the key: it is removed whole, its values need no entries.
    int files = 0, keys = 0, values = 0;
    for (const manifest_entry& e : back->entries) {
        files += e.what == manifest_entry::kind::file;
        keys += e.what == manifest_entry::kind::key;
        values += e.what == manifest_entry::kind::value;
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(values, 0);

    std::ofstream(dir_ / "foreign") << "not a manifest\n";
    EXPECT_FALSE(read_manifest(dir_ / "foreign"));
    EXPECT_FALSE(read_manifest(dir_ / "missing"));
}

TEST_F(TempFolder, CreatedLevelsAreCountedAndTakenBackDeepestFirst) {
    created_folders created;
    EXPECT_TRUE(created.create(dir_ / "a/b"));
    EXPECT_EQ(created.count(), 2);
    EXPECT_FALSE(created.create(dir_ / "a/b")) << "an existing folder counts as a failure";
    EXPECT_EQ(created.count(), 2);

    // Moving to a folder below a/: a/ stays remembered, a/b goes.
    EXPECT_TRUE(created.create(dir_ / "a/c"));
    created.keep_only_ancestors_of(dir_ / "a/c");
    EXPECT_FALSE(fs::exists(dir_ / "a/b"));
    EXPECT_EQ(created.made(), (std::vector<fs::path>{dir_ / "a", dir_ / "a/c"}));

    // A folder with the user's file in it stays.
    std::ofstream(dir_ / "a/keep.txt") << "x";
    created.remove_all();
    EXPECT_FALSE(fs::exists(dir_ / "a/c"));
    EXPECT_TRUE(fs::exists(dir_ / "a/keep.txt"));
    EXPECT_EQ(created.count(), 0);

    // Below a file nothing can be made.
    std::ofstream(dir_ / "file") << "x";
    EXPECT_FALSE(created.create(dir_ / "file/q/r"));
    EXPECT_EQ(created.count(), 0);
}

TEST(InstallPath, TidyPathDropsTrailingSlashAndDots) {
    EXPECT_EQ(tidy_path("/opt/surel/"), fs::path("/opt/surel"));
    EXPECT_EQ(tidy_path("/opt/x/../surel/."), fs::path("/opt/surel"));
    EXPECT_EQ(tidy_path("rel"), fs::current_path() / "rel");
}
