/*
 * Exercises a settings record of optional fields as it is written to a registry-like key, read
 * back and completed with defaults. Tests that touch the store declare a scoped_config_dir first
 * and, where the key must exist, call create_key, because write_viewer_settings refuses to work
 * without the key. Some tests go round the record and use reg_key directly, which pins the stored
 * types as well as the values.
 */
#include "base/settings_store.h"
#include "base/viewer_settings.h"

#include "config_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tavlar;
using namespace tavlar::settings;

namespace {

// The last argument asks for the key to be created when absent. The returned handle may be
// dropped, as the round-trip test does: the key itself stays in the store.
std::optional<reg_key> create_key() { return reg_key::open(hive::local_machine, settings_key, true); }

} // namespace

TEST(ViewerSettings, RoundTripKeepsTheStoredTypes) {
    surel::test::scoped_config_dir dir;
    create_key();
    viewer_settings s;
    s.langid = 1;
    s.nastr_needed = false;
    s.arcdir = "/home/user/Архивы/";
    s.arcfile_default = 1;
    s.xls_report_style = 1;
    s.report_type_default = 2;
    s.speed = "57600";
    s.comport = "COM7";
    s.dial_nabtype = 255;
    s.modem_initstr = "ATZ \"quoted\"";
    s.window_geometry = "AdnQywADAAA=";
    s.params_geometry = "AdnQywADAAE=";
    s.params_closed = true;
    ASSERT_TRUE(write_viewer_settings(s));
    // The read result is an optional, so this holds only if something was read and it equals the
    // record written.
    EXPECT_EQ(read_viewer_settings(), s);

    // Older files and the installer read these types: numbers as integers,
    // the dial type as a decimal text.
    const auto key = reg_key::open(hive::local_machine, settings_key);
    EXPECT_EQ(key->read_integer("langid"), 1);
    EXPECT_EQ(key->read_integer("nastr_needed"), 0);
    EXPECT_EQ(key->read_string("dial_nabtype"), "255");
    EXPECT_EQ(key->read_string("speed"), "57600");
}

TEST(ViewerSettings, UnsetFieldsLeaveStoredValuesAlone) {
    surel::test::scoped_config_dir dir;
    auto key = create_key();
    key->write_string("comport", "COM3");
    key->write_integer("langid", 1);
    viewer_settings s;
    // Only the speed is set, so the write must touch that one value and leave the port and
    // language stored above as they were.
    s.speed = "19200";
    ASSERT_TRUE(write_viewer_settings(s));
    const auto read = read_viewer_settings();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->speed, "19200");
    EXPECT_EQ(read->comport, "COM3");
    EXPECT_EQ(read->langid, 1);
    EXPECT_FALSE(read->arcdir);
    EXPECT_FALSE(read->window_geometry);
}

// A program that was never installed has no key: nothing is read, and
// writing creates neither the key nor the settings file.
TEST(ViewerSettings, MissingKeyReadsNothingAndWritesNothing) {
    surel::test::scoped_config_dir dir;
    EXPECT_FALSE(read_viewer_settings());
    viewer_settings s;
    s.speed = "9600";
    s.langid = 0;
    EXPECT_FALSE(write_viewer_settings(s));
    EXPECT_FALSE(reg_key::exists(hive::local_machine, settings_key));
    EXPECT_FALSE(std::filesystem::exists(hive_file(hive::local_machine)));
}

// Values of the wrong type or out of range count as absent, so the windows
// keep their defaults; the edges of each range are taken.
TEST(ViewerSettings, MalformedValuesAreIgnored) {
    using field = std::function<bool(const viewer_settings&)>;
    // The outer call fixes the value, and the returned function later stores it under the name it
    // is given. Only the pointer is captured, which is enough because the cases pass string
    // literals.
    const auto text = [](const char* v) { return [=](reg_key& k, const char* n) { k.write_string(n, v); }; };
    const auto number = [](int32_t v) { return [=](reg_key& k, const char* n) { k.write_integer(n, v); }; };
    const field dial = [](const viewer_settings& s) { return s.dial_nabtype.has_value(); };
    const field style = [](const viewer_settings& s) { return s.xls_report_style.has_value(); };
    const field type = [](const viewer_settings& s) { return s.report_type_default.has_value(); };
    const field file_type = [](const viewer_settings& s) { return s.arcfile_default.has_value(); };
    const field lang = [](const viewer_settings& s) { return s.langid.has_value(); };
    const field speed = [](const viewer_settings& s) { return s.speed.has_value(); };
    const struct {
        const char* name;
        std::function<void(reg_key&, const char*)> store;
        field present;
        bool taken;
    } cases[] = {
        {"dial_nabtype", text("0"), dial, true},
        {"dial_nabtype", text("255"), dial, true},
        {"dial_nabtype", text("256"), dial, false},
        {"dial_nabtype", text("-1"), dial, false},
        {"dial_nabtype", text("7a"), dial, false},
        {"dial_nabtype", text(" 7"), dial, false},
        {"dial_nabtype", text(""), dial, false},
        {"dial_nabtype", number(7), dial, false},
        {"xls_report_style", number(1), style, true},
        {"xls_report_style", number(2), style, false},
        {"xls_report_style", text("1"), style, false},
        {"report_type_default", number(2), type, true},
        {"report_type_default", number(3), type, false},
        {"report_type_default", number(-1), type, false},
        {"arcfile_default", number(2), file_type, false},
        {"langid", text("1"), lang, false},
        {"speed", number(9600), speed, false},
    };
    for (const auto& c : cases) {
        // A new directory for each case keeps a value stored by an earlier case from being read in
        // this one.
        surel::test::scoped_config_dir dir;
        auto key = create_key();
        c.store(*key, c.name);
        const auto read = read_viewer_settings();
        // The read as a whole must succeed even when the value is refused: a bad value empties its
        // own field only.
        ASSERT_TRUE(read);
        EXPECT_EQ(c.present(*read), c.taken) << c.name;
    }
}

TEST(ViewerSettings, MissingLineValuesGetTheirDefaults) {
    viewer_settings read;
    viewer_settings expected;
    expected.speed = default_speed;
    expected.comport = default_comport;
    // The result holds just the fields that need filling, not a merged record. With a speed of
    // 115200 already read it carries the port alone, and with both present it is empty.
    EXPECT_EQ(missing_line_defaults(read), expected);

    read.speed = "115200";
    expected.speed.reset();
    EXPECT_EQ(missing_line_defaults(read), expected);

    read.comport = "COM1";
    EXPECT_EQ(missing_line_defaults(read), viewer_settings{});
}
