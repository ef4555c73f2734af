/*
 * Checks how the installed version and language are registered in the settings store and read back
 * as a number. Each store test gets a fresh temporary folder, and environment variables steer the
 * store to it. One test writes through a chosen settings folder; the other lets a user's own
 * folder fall back to a machine-wide one.
 */
#include "base/installed_key.h"
#include "base/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tavlar::settings;

// The number is the major part times 100 plus the minor part, so "3.10" gives 310 and not 400 or
// 31. A letter after the minor part is ignored, but a missing minor part or a leading letter gives
// no number.
TEST(InstalledKey, VersionNumberOfRegisteredTexts) {
    struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {
        {"3.3", 303}, {"3.2", 302}, {"4.0", 400}, {"3.10", 310}, {"3.3a", 303},
        {"3", std::nullopt}, {"v3.3", std::nullopt}, {"3..3", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(version_number(c.text), c.number) << c.text;
}

class InstalledKeyStore : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/installed_key_testXXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("SUREL_CONFIG_DIR", (dir_ / "conf").c_str(), 1);
    }
    // The environment belongs to the whole process, so variables that only one test sets are
    // cleared here as well; otherwise they would steer the next test's store.
    void TearDown() override {
        unsetenv("SUREL_CONFIG_DIR");
        unsetenv("XDG_CONFIG_DIRS");
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(InstalledKeyStore, WritesVersionAndLanguageAndKeepsOtherValues) {
    EXPECT_FALSE(registered_version().has_value());
    // The handle stays open across write_installed_key, so the reads below also show that it sees
    // values written by other code.
    auto key = reg_key::open(hive::local_machine, settings_key, true);
    key->write_string("speed", "9600");
    write_installed_key(1);
    EXPECT_EQ(registered_version(), installed_version_number);
    EXPECT_EQ(key->read_string("Version"), "3.3");
    EXPECT_EQ(key->read_integer("langid"), 1);
    EXPECT_EQ(key->read_string("speed"), "9600");
}

// A user without a local-machine file reads the machine's one; their first
// change goes into a file of their own and the machine's file stays as it was.
TEST_F(InstalledKeyStore, UserWithoutOwnFileStartsFromTheMachineFile) {
    unsetenv("SUREL_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", (dir_ / "home-config").c_str(), 1);
    const std::filesystem::path machine = dir_ / "etc-xdg";
    std::filesystem::create_directories(machine / "surel");
    std::ofstream(machine / "surel" / "local_machine.reg") << "[Software\\Surel\\stat_3]\n\"Version\"=\"3.3\"\n\"langid\"=int:1\n";
    const std::string machine_text = "[Software\\Surel\\stat_3]\n\"Version\"=\"3.3\"\n\"langid\"=int:1\n";
    EXPECT_FALSE(registered_version().has_value());
    // The search must pass over a relative entry and a folder that does not exist before it
    // reaches the real one, the third in the list.
    setenv("XDG_CONFIG_DIRS", ("relative:" + (dir_ / "none").string() + ":" + machine.string()).c_str(), 1);
    EXPECT_EQ(registered_version(), 303);
    auto key = reg_key::open(hive::local_machine, settings_key);
    ASSERT_TRUE(key);
    // Only langid is written, so the Version read below must have been carried over from the
    // machine's file.
    key->write_integer("langid", 0);
    EXPECT_EQ(key->read_integer("langid"), 0);
    EXPECT_EQ(key->read_string("Version"), "3.3");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "home-config" / "surel" / "local_machine.reg"));
    std::ifstream in(machine / "surel" / "local_machine.reg");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, machine_text);
    // A chosen settings folder never reads the machine's file.
    setenv("SUREL_CONFIG_DIR", (dir_ / "conf").c_str(), 1);
    // Both XDG variables still lead to files with a version, so the empty result comes from the
    // chosen folder alone.
    EXPECT_FALSE(registered_version().has_value());
}
