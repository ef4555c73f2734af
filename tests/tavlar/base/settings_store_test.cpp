/*
 * Checks a registry-like store of typed values kept in text files, one file per hive. Keys are
 * opened by hive and path, and the handle returned reads, writes and deletes values or lists
 * sub-keys. The tests look at results both through handles and in the file text, because the
 * format must stay readable and tolerate damage. The fixture points the store at a temporary
 * folder that does not exist yet, so each test starts without any keys.
 */
#include "base/settings_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace tavlar::settings;

namespace {

class SettingsStore : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/settings_testXXXXXX";
        dir_ = mkdtemp(pattern);
        setenv("SUREL_CONFIG_DIR", (dir_ / "conf").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SUREL_CONFIG_DIR");
        std::filesystem::remove_all(dir_);
    }
    // Goes past the store and returns what is on disk, so the written format can be checked apart
    // from the reading code.
    static std::string file_text(hive h) {
        std::ifstream in(hive_file(h));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path dir_;
};

} // namespace

TEST_F(SettingsStore, MissingKeyIsNotCreatedByOpening) {
    EXPECT_EQ(settings_folder(), dir_ / "conf");
    // Without the third argument, open only looks a key up; passing true creates it.
    EXPECT_FALSE(reg_key::open(hive::local_machine, settings_key).has_value());
    EXPECT_FALSE(std::filesystem::exists(hive_file(hive::local_machine)));
    EXPECT_FALSE(reg_key::exists(hive::local_machine, settings_key));
}

TEST_F(SettingsStore, TypedValuesSurviveInAReadableFile) {
    auto key = reg_key::open(hive::local_machine, settings_key, true);
    ASSERT_TRUE(key);
    key->write_string("speed", "9600");
    key->write_integer("langid", 1);
    key->write_integer("netnum", -1);
    // Quotes, a backslash and a line break would each upset a format with one quoted value per
    // line, so this text needs escaping to survive.
    key->write_string("arcdir", "/home/u/Архивы \"x\"\\y\nz");

    // The path differs in case and ends in a backslash, yet must lead to the same key.
    auto again = reg_key::open(hive::local_machine, "software\\surel\\STAT_3\\");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->read_string("SPEED"), "9600");
    EXPECT_EQ(again->read_integer("langid"), 1);
    EXPECT_EQ(again->read_integer("netnum"), -1);
    EXPECT_EQ(again->read_string("arcdir"), "/home/u/Архивы \"x\"\\y\nz");
    // A value of the other type reads as absent; a missing value too.
    EXPECT_FALSE(again->read_integer("speed"));
    EXPECT_FALSE(again->read_string("langid"));
    EXPECT_FALSE(again->read_string("comport"));
    EXPECT_TRUE(again->has_value("langid"));
    // Rewriting replaces the value and its type.
    again->write_integer("speed", 4);
    // Read through the first handle although the second one wrote it: handles share the stored
    // state and hold no private copies.
    EXPECT_EQ(key->read_integer("speed"), 4);

    const std::string text = file_text(hive::local_machine);
    // The heading keeps the spelling the key was created with, not that of the later lookup.
    EXPECT_NE(text.find("[Software\\Surel\\stat_3]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"langid\"=int:1\n"), std::string::npos) << text;
    // On disk the quote and the backslash each gain a backslash, and the line break becomes a
    // backslash and n, so the value stays on one line.
    EXPECT_NE(text.find("\"arcdir\"=\"/home/u/Архивы \\\"x\\\"\\\\y\\nz\"\n"), std::string::npos)
        << text;
    // The other hive is a separate file.
    EXPECT_FALSE(reg_key::open(hive::current_user, settings_key));
}

TEST_F(SettingsStore, SubKeysEnumerateAndRemove) {
    ASSERT_TRUE(reg_key::open(hive::local_machine, settings_key, true));
    auto dev1 = reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum1234", true);
    // Creating a key two levels down makes the level between them visible as well.
    auto dev2 = reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum77\\deep", true);
    ASSERT_TRUE(dev1 && dev2);
    dev1->write_string("descr", "Котельная");
    auto base = reg_key::open(hive::local_machine, settings_key);
    // Only direct children are listed, so "deep" does not appear.
    EXPECT_EQ(base->subkey_names(), (std::vector<std::string>{"sernum1234", "sernum77"}));
    // A parent that only holds sub-keys exists.
    EXPECT_TRUE(reg_key::exists(hive::local_machine, std::string(settings_key) + "\\sernum77"));

    // Removal takes the whole branch, including "deep" below it, and ignores case like opening
    // does. The second call finds nothing and returns false.
    EXPECT_TRUE(reg_key::remove(hive::local_machine, std::string(settings_key) + "\\SERNUM77"));
    EXPECT_FALSE(reg_key::remove(hive::local_machine, std::string(settings_key) + "\\sernum77"));
    EXPECT_EQ(base->subkey_names(), (std::vector<std::string>{"sernum1234"}));
    EXPECT_TRUE(dev1->delete_value("descr"));
    EXPECT_FALSE(dev1->delete_value("descr"));

    // Writing through a handle whose key was removed is an error, not a silent re-creation.
    ASSERT_TRUE(reg_key::remove(hive::local_machine, "Software\\Surel"));
    // The key that base refers to went away with its ancestor in the line above.
    EXPECT_THROW(base->write_integer("langid", 0), settings_error);
}

TEST_F(SettingsStore, DamagedLinesAreSkipped) {
    std::filesystem::create_directories(settings_folder());
    // Good lines stand before and after the bad ones, so the test shows that a damaged line costs
    // only itself and reading goes on to the end.
    std::ofstream(hive_file(hive::current_user))
        << "\"orphan\"=\"x\"\n[Shell Folders]\nnonsense\n\"Personal\"=\"/home/u/Documents\"\n"
           "\"bad\"=int:12x\n\"unterminated\"=\"abc\n\"n\"=int:7\n";
    auto key = reg_key::open(hive::current_user, "Shell Folders");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->read_string("Personal"), "/home/u/Documents");
    EXPECT_EQ(key->read_integer("n"), 7);
    EXPECT_FALSE(key->has_value("bad"));
    EXPECT_FALSE(key->has_value("unterminated"));
    // A value before the first heading belongs to no key. The call to value() throws if the open
    // yields nothing, so the open must succeed too.
    EXPECT_FALSE(reg_key::open(hive::current_user, "").value().has_value("orphan"));
}
