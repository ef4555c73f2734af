// The installer's pieces without windows: desktop-entry quoting, the
// default-application line, the manifest file, digests, the created folders,
// and an installation and its removal in a temporary home (real files, the
// real type-database tool).
#include "installer/desktop_files.h"
#include "installer/digest.h"
#include "installer/folders.h"
#include "installer/install_steps.h"
#include "installer/manifest.h"
#include "installer/strings.h"
#include "installer/uninstall.h"
#include "base/settings_store.h"
#include "base/viewer_settings.h"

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
    // Removal gives back the texts; the default found before is read and put back.
    EXPECT_EQ(without_default_application(cases[0].with, type, id), "");
    EXPECT_EQ(without_default_application(cases[1].with, type, id), cases[1].before);
    EXPECT_EQ(default_application(cases[2].before, type), "old.desktop;");
    EXPECT_EQ(default_application(cases[1].before, type), "");
    EXPECT_EQ(without_default_application(cases[2].with, type, id, default_application(cases[2].before, type)),
              cases[2].before);
    // Someone else's default since then stays, also with an earlier one to restore.
    const std::string other = "[Default Applications]\napplication/x-surel-archive=other.desktop;\n";
    EXPECT_EQ(without_default_application(other, type, id), other);
    EXPECT_EQ(without_default_application(other, type, id, "old.desktop;"), other);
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
    earlier.add_file("/old/place/tavlar", "aa");
    earlier.add_file(dir_.string() + "/with\ttab\nand line\\/tavlar", "old digest");
    earlier.add(manifest_entry::kind::key, {"Software\\Surel\\stat_3"});

    manifest m;
    m.install_path = dir_.string() + "/with\ttab\nand line\\";
    m.display_name = "Работа с архивом";
    m.uninstall_program = m.install_path + "/uninst";
    m.langid = 1;
    m.add_folders({dir_ / "a", dir_ / "a/b"});
    m.add_file(m.install_path + "/tavlar", "first");
    m.add_file(m.install_path + "/tavlar", "digest"); // once only, the last digest
    m.add(manifest_entry::kind::aside, {m.install_path + "/std.s5t", m.install_path + "/std.s5t.before-surel"});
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
    // A file this installation wrote again keeps its own digest, not the earlier one.
    EXPECT_EQ(back->find(manifest_entry::kind::file, m.install_path + "/tavlar")->fields[1], "digest");

    // The first format (files without digests) is still read.
    std::ofstream(dir_ / "v1") << "# surel installation manifest 1\npath\t/p\nfile\t/p/tavlar\n";
    const auto v1 = read_manifest(dir_ / "v1");
    ASSERT_TRUE(v1);
    EXPECT_EQ(v1->entries, (std::vector<manifest_entry>{{manifest_entry::kind::file, {"/p/tavlar"}}}));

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

    // Folders kept for two paths at once (the install path while the chooser makes another).
    EXPECT_TRUE(created.create(dir_ / "a/d/e"));
    created.keep_only_ancestors_of({dir_ / "a/c", dir_ / "a/d"});
    EXPECT_FALSE(fs::exists(dir_ / "a/d/e"));
    EXPECT_EQ(created.made(), (std::vector<fs::path>{dir_ / "a", dir_ / "a/c", dir_ / "a/d"}));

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

TEST_F(TempFolder, DigestsAreSha256OfTheContent) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::ofstream(dir_ / "f") << "abc";
    EXPECT_EQ(file_sha256(dir_ / "f"), sha256_hex("abc"));
    // A link or a folder is never taken for a written file.
    fs::create_symlink(dir_ / "f", dir_ / "link");
    EXPECT_FALSE(file_sha256(dir_ / "link"));
    EXPECT_FALSE(file_sha256(dir_));
    EXPECT_FALSE(file_sha256(dir_ / "missing"));
}

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

bool has_line(const std::vector<std::string>& lines, const fs::path& p) {
    return std::find(lines.begin(), lines.end(), p.string()) != lines.end();
}

} // namespace

// A temporary home with its XDG and settings folders, a distribution folder
// with small stand-ins of the listed files and a help picture.
class InstallHome : public TempFolder {
  protected:
    void SetUp() override {
        TempFolder::SetUp();
        use_installer_texts();
        tavlar::set_langid(tavlar::lang_russian);
        home_ = dir_ / "home";
        source_ = dir_ / "dist";
        folders_ = {home_ / ".local/share", home_ / ".config", home_ / "Desktop"};
        fs::create_directories(folders_.desktop);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "SUREL_CONFIG_DIR"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", folders_.data_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", folders_.config_home.c_str(), 1);
        unsetenv("SUREL_CONFIG_DIR");
        for (const listed_file& f : file_list())
            write(source_ / f.name, std::string("our ") + f.name);
        write(source_ / help_pictures_folder / "tavlar-report-en.png", "picture");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? (void)setenv(name, value->c_str(), 1) : (void)unsetenv(name);
        TempFolder::TearDown();
    }

    // The whole installation as the unattended installer runs it; false when a step failed.
    bool install(const fs::path& prefix, std::string* problem = nullptr) {
        install_request r;
        r.source_folder = source_;
        r.install_path = prefix;
        r.shortcut_text = "Surel";
        r.folders = folders_;
        created_folders made;
        if (!fs::exists(prefix))
            made.create(prefix);
        r.created_levels = made.made();
        installation job(r);
        const bool ok = !job.copy_files() && job.create_shortcuts().empty() && job.register_program();
        if (problem)
            *problem = job.problem();
        return ok;
    }
    uninstall_result uninstall_now() {
        const auto m = read_manifest(manifest_file());
        EXPECT_TRUE(m);
        return m ? uninstall(*m, manifest_file(), folders_) : uninstall_result{};
    }

    fs::path home_;
    fs::path source_;
    user_folders folders_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Everything written is listed resolved with its digest, and all of it goes again;
// what stays is the user's: the settings folder and the rebuilt type database.
TEST_F(InstallHome, InstallRecordsDigestsAndUninstallTakesItAllBack) {
    const fs::path prefix = dir_ / "opt/surel";
    ASSERT_TRUE(install(prefix));
    EXPECT_EQ(read_all(prefix / "screenshots/tavlar-report-en.png"), "picture");
    const auto m = read_manifest(manifest_file());
    ASSERT_TRUE(m);
    int digests = 0;
    for (const manifest_entry& e : m->entries)
        if (e.what == manifest_entry::kind::file && fs::path(e.fields[0]) != tavlar::settings::hive_file(tavlar::settings::hive::local_machine)) {
            EXPECT_EQ(e.fields.at(1), file_sha256(e.fields[0]).value_or("?")) << e.fields[0];
            ++digests;
        }
    EXPECT_EQ(digests, int(file_list().size()) + 1 + 4); // listed files, picture, menu, desktop, type, icon

    const uninstall_result r = uninstall_now();
    EXPECT_TRUE(r.failed.empty());
    EXPECT_TRUE(r.kept.empty());
    EXPECT_TRUE(r.ignored.empty());
    EXPECT_FALSE(fs::exists(dir_ / "opt"));
    EXPECT_FALSE(fs::exists(folders_.data_home / "applications"));
    EXPECT_FALSE(fs::exists(folders_.data_home / "icons"));
    EXPECT_FALSE(fs::exists(folders_.config_home / "mimeapps.list"));
    EXPECT_TRUE(fs::exists(folders_.data_home / "mime/mime.cache")) << "the type database is rebuilt, never removed";
    EXPECT_EQ(read_all(folders_.data_home / "mime/globs").find("ss5"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(folders_.desktop));
    EXPECT_FALSE(fs::exists(tavlar::settings::settings_folder())) << "made by the installation, left empty";
}

// A second installation elsewhere: one uninstall removes both.
TEST_F(InstallHome, OneUninstallRemovesTwoInstallations) {
    ASSERT_TRUE(install(dir_ / "first/surel"));
    ASSERT_TRUE(install(dir_ / "second/surel"));
    const uninstall_result r = uninstall_now();
    EXPECT_TRUE(r.ignored.empty());
    EXPECT_TRUE(r.kept.empty());
    EXPECT_FALSE(fs::exists(dir_ / "first"));
    EXPECT_FALSE(fs::exists(dir_ / "second"));
}

// What the user put beside the installation's files, or named in the record
// afterwards, is never deleted; files changed since are kept and reported.
TEST_F(InstallHome, UninstallLeavesWhatIsNotItsOwn) {
    const fs::path prefix = dir_ / "opt/surel";
    ASSERT_TRUE(install(prefix));
    const fs::path backup = folders_.data_home / "mime/my-backup/types.bak";
    write(backup, "user's");
    const fs::path edited = prefix / "std.s5t";
    write(edited, "my own template");
    const fs::path elsewhere = dir_ / "elsewhere/notes.txt";
    write(elsewhere, "notes");
    // The viewer was used: an archive folder chosen, the library's settings, a recent-file list.
    write(dir_ / "arc/1234/a.ss5", "archive");
    tavlar::viewer_settings used;
    used.arcdir = (dir_ / "arc").string();
    tavlar::write_viewer_settings(used);
    write(tavlar::settings::settings_folder() / "surelcom.ini", "[ports]\n");
    write(prefix / "tavlexs.ini", "/arc/1234/a.ss5\n");
    // Lines added to the record: a file and a folder elsewhere, even with the right digest.
    manifest m = *read_manifest(manifest_file());
    m.add_file(elsewhere, *file_sha256(elsewhere));
    m.add(manifest_entry::kind::folder, {(dir_ / "elsewhere").string()});
    m.add(manifest_entry::kind::mime_db, {(dir_ / "elsewhere").string()});
    write_manifest(manifest_file(), m);

    tavlar::set_langid(tavlar::lang_english);
    const uninstall_result r = uninstall_now();
    EXPECT_EQ(read_all(backup), "user's");
    EXPECT_EQ(read_all(elsewhere), "notes");
    EXPECT_EQ(read_all(edited), "my own template");
    EXPECT_TRUE(has_line(r.kept, edited));
    EXPECT_TRUE(has_line(r.ignored, elsewhere));
    EXPECT_FALSE(fs::exists(prefix / "tavlar"));
    EXPECT_TRUE(r.failed.empty());
    // Said, with where they are; the archives and the list themselves untouched.
    const std::vector<std::string> left = {"archives: " + (dir_ / "arc").string(),
                                           "settings: " + tavlar::settings::settings_folder().string(),
                                           "the recent-file list: " + (prefix / "tavlexs.ini").string()};
    EXPECT_EQ(r.left_on_purpose, left);
    EXPECT_EQ(read_all(dir_ / "arc/1234/a.ss5"), "archive");
    EXPECT_TRUE(fs::exists(prefix / "tavlexs.ini"));
}

// A prefix given as a link is recorded resolved: re-pointing the link later
// leads the uninstall program nowhere else.
TEST_F(InstallHome, PrefixLinkIsResolvedAtInstall) {
    fs::create_directories(dir_ / "first");
    fs::create_directories(dir_ / "second");
    fs::create_directory_symlink(dir_ / "first", dir_ / "link");
    ASSERT_TRUE(install(dir_ / "link"));
    EXPECT_EQ(read_manifest(manifest_file())->install_path, (dir_ / "first").string());
    for (const listed_file& f : file_list())
        write(dir_ / "second" / f.name, "someone else's");
    fs::remove(dir_ / "link");
    fs::create_directory_symlink(dir_ / "second", dir_ / "link");

    uninstall_now();
    EXPECT_FALSE(fs::exists(dir_ / "first/tavlar"));
    for (const listed_file& f : file_list())
        EXPECT_EQ(read_all(dir_ / "second" / f.name), "someone else's") << f.name;
}

// A file at one of the installation's names is set aside, and put back by the uninstall program.
TEST_F(InstallHome, FileFoundAtAnInstalledNameIsKeptAsideAndPutBack) {
    const fs::path prefix = dir_ / "existing";
    const fs::path names[] = {prefix / "std.s5t", prefix / "uninst", folders_.desktop / "Surel.desktop",
                              folders_.data_home / "applications/surel-tavlar.desktop"};
    for (const fs::path& name : names)
        write(name, "user's " + name.filename().string());
    ASSERT_TRUE(install(prefix));
    for (const fs::path& name : names) {
        EXPECT_EQ(read_all(name.string() + ".before-surel"), "user's " + name.filename().string()) << name;
        EXPECT_NE(read_all(name), "user's " + name.filename().string());
    }
    // Installed again: our own copies are replaced, the files set aside stay as they are.
    ASSERT_TRUE(install(prefix));
    EXPECT_EQ(read_all(prefix / "std.s5t.before-surel"), "user's std.s5t");

    const uninstall_result r = uninstall_now();
    EXPECT_EQ(r.put_back.size(), std::size(names));
    for (const fs::path& name : names) {
        EXPECT_EQ(read_all(name), "user's " + name.filename().string()) << name;
        EXPECT_FALSE(fs::exists(name.string() + ".before-surel"));
    }
    EXPECT_FALSE(fs::exists(prefix / "tavlar"));
    EXPECT_TRUE(fs::exists(prefix)) << "a folder the installation did not make stays";
}

// The aside name taken too: the install refuses that file and says which.
TEST_F(InstallHome, InstallRefusesWhenTheAsideNameIsTaken) {
    const fs::path prefix = dir_ / "existing";
    write(prefix / "uninst", "user's");
    write(prefix / "uninst.before-surel", "also user's");
    std::string problem;
    EXPECT_FALSE(install(prefix, &problem));
    EXPECT_NE(problem.find((prefix / "uninst").string()), std::string::npos) << problem;
    EXPECT_EQ(read_all(prefix / "uninst"), "user's");
    EXPECT_EQ(read_all(prefix / "uninst.before-surel"), "also user's");
}

// The default application the user had for the type comes back.
TEST_F(InstallHome, EarlierDefaultApplicationIsRestored) {
    const std::string list = "[Default Applications]\ntext/plain=editor.desktop;\n"
                             "application/x-surel-archive=other-viewer.desktop;\n";
    write(folders_.config_home / "mimeapps.list", list);
    ASSERT_TRUE(install(dir_ / "p"));
    ASSERT_TRUE(install(dir_ / "p")); // a second installation still knows the user's default
    EXPECT_EQ(default_application(read_all(folders_.config_home / "mimeapps.list"), archive_mime_type),
              "surel-tavlar.desktop;");
    uninstall_now();
    EXPECT_EQ(read_all(folders_.config_home / "mimeapps.list"), list);
}
