/*
 * Checks the device directory, which keeps one subkey per serial number under the settings key,
 * and the rules for what a user may enter into it. The storage tests write through the directory
 * functions and read the raw keys back, or plant raw keys and read them through the directory. The
 * input tests need no store: they pass text, characters and device lists straight to the parsing
 * and conflict functions. Writing works only once the settings key exists, so most storage tests
 * call install() first.
 */
#include "acquire/pribdb.h"

#include "base/settings_store.h"
#include "config_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tavlar::directory;
using tavlar::settings::hive;
using tavlar::settings::reg_key;
using tavlar::settings::settings_key;

namespace {

// The test framework builds a new fixture for each test, and with it a new config directory, so no
// entries carry over. The first test depends on this, as it expects to find no settings key.
class Directory : public ::testing::Test {
  protected:
    // Passing true creates the key when it is absent; without it, open() only looks for an
    // existing one.
    static reg_key install() { return *reg_key::open(hive::local_machine, settings_key, true); }
    // Writes the raw values without going through the directory's functions, so a test can plant
    // what they might not store, such as address 150, or an entry that has no port.
    static void add(int32_t serial, int32_t netnum, const std::string& phone, const std::string& descr = "d") {
        auto key = reg_key::open(hive::local_machine, std::string(settings_key) + "\\" + device_key_name(serial), true);
        key->write_integer("netnum", netnum);
        key->write_string("telef", phone);
        key->write_string("descr", descr);
    }
    static std::vector<int32_t> serials(list_filter filter) {
        std::vector<int32_t> out;
        for (const device_row& r : list_devices(filter))
            out.push_back(r.serial);
        return out;
    }
    surel::test::scoped_config_dir config;
};

TEST_F(Directory, WithoutTheSettingsKeyReadsDefaultsAndWritesNothing) {
    EXPECT_FALSE(directory_installed());
    EXPECT_EQ(device_descr_read(25), "");
    EXPECT_EQ(device_phone_read(25), "-");
    EXPECT_EQ(device_netnum_read(25), -1);
    EXPECT_FALSE(device_descr_write(25, "x"));
    EXPECT_FALSE(device_netnum_write(25, 3));
    // The record itself is valid; saving fails only because the settings key is missing, and the
    // check below makes sure the attempt did not create it.
    EXPECT_FALSE(save_device({25, "x", true, 3, false, "0"}));
    EXPECT_FALSE(reg_key::exists(hive::local_machine, settings_key)); // never created by the directory
    EXPECT_TRUE(list_devices().empty());
}

TEST_F(Directory, ValuesKeepTheirNamesAndTypesInTheStore) {
    install();
    ASSERT_TRUE(device_descr_write(1234, "Котельная №2"));
    ASSERT_TRUE(device_phone_write(1234, "12,W34"));
    ASSERT_TRUE(device_netnum_write(1234, 7));
    EXPECT_TRUE(device_exists(1234));
    EXPECT_FALSE(device_exists(123));
    // Reads through the store itself, because a writer and a reader that agreed on a wrong name or
    // type would still pass when tested against each other.
    auto key = reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum1234");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->read_string("descr"), "Котельная №2");
    EXPECT_EQ(key->read_string("telef"), "12,W34");
    EXPECT_EQ(key->read_integer("netnum"), 7);
    EXPECT_EQ(device_descr_read(1234), "Котельная №2");
    EXPECT_TRUE(device_remove(1234));
    EXPECT_FALSE(device_exists(1234));
}

TEST_F(Directory, ListKeepsStoreOrderSkipsForeignKeysAndFilters) {
    auto base = install();
    add(100, 5, "-");
    add(25, 150, "12,W34"); // an address outside 0..99 shows as "-"
    reg_key::open(hive::local_machine, std::string(settings_key) + "\\config", true)->write_string("x", "y");
    reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum", true)->write_string("x", "y");
    reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernumx7", true)->write_string("x", "y");
    add(7, -1, "-");
    reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum8", true); // no values: defaults

    const std::vector<device_row> all = list_devices();
    // Seven subkeys exist but four are devices: "config", "sernum" without a number and "sernumx7"
    // are skipped. The rest stay in the order they were created, 100, 25, 7, 8, not in numeric
    // order.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].serial, 100);
    EXPECT_EQ(all[1].serial, 25);
    EXPECT_EQ(all[1].netnum_text(), "-");
    EXPECT_EQ(all[1].phone, "12,W34");
    EXPECT_EQ(all[0].netnum_text(), "5");
    EXPECT_EQ(all[3].serial, 8);
    EXPECT_EQ(all[3].phone, "-");
    EXPECT_EQ(all[3].descr, "");
    // Serial 100 has an address in range and 25 has a telephone. 7 and 8 have neither, so they
    // appear in the full list but under neither filter.
    EXPECT_EQ(serials(list_filter::network), std::vector<int32_t>({100}));
    EXPECT_EQ(serials(list_filter::modem), std::vector<int32_t>({25}));
}

TEST(DirectoryInput, SerialAndAddressRules) {
    struct row {
        const char* text;
        std::optional<int32_t> serial;
        std::optional<int32_t> netnum;
    };
    // Serials run from 0 to 1000000 and addresses from 0 to 99. Length is limited as well, to
    // eight characters: "00000005" gives 5, while one more zero in front is refused although the
    // value is the same.
    const row rows[] = {
        {"0", 0, 0},
        {"99", 99, 99},
        {"100", 100, std::nullopt},
        {"1000000", 1000000, std::nullopt},
        {"1000001", std::nullopt, std::nullopt},
        {"123456789", std::nullopt, std::nullopt}, // nine characters
        {"00000005", 5, 5},                        // eight characters
        {"000000005", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {" 12", std::nullopt, std::nullopt},
    };
    for (const row& r : rows) {
        EXPECT_EQ(parse_serial(r.text), r.serial) << r.text;
        EXPECT_EQ(parse_netnum(r.text), r.netnum) << r.text;
    }
}

TEST(DirectoryInput, TelephoneCharacters) {
    // A small w is raised to a capital and accepted; other small letters are refused, not
    // converted.
    EXPECT_EQ(accept_phone_char(U'w'), U'W');
    // Codes 8 and 13 are Backspace and Enter, which have to pass the filter or the input field
    // could not be edited or confirmed.
    for (char32_t c : {U'0', U'9', U',', U'W', char32_t(8), char32_t(13)})
        EXPECT_EQ(accept_phone_char(c), c);
    for (char32_t c : {U'a', U'-', U' ', U'+', U'Ц', U'.'})
        EXPECT_FALSE(accept_phone_char(c));
}

TEST(DirectoryInput, AddressConflicts) {
    // One device on the local line, one behind a telephone number and one with no address, so that
    // each kind can be set against a new record.
    const std::vector<device_row> devices = {
        {10, 5, "-", "local"},
        {11, 6, "12,W34", "remote"},
        {12, -1, "-", "off the network"},
    };
    struct row {
        const char* what;
        device_record record;
        std::optional<int32_t> conflict;
    };
    // Two devices conflict when they share both the address and the way to it. With the modem flag
    // off the record counts as local and its telephone text is ignored: the "0" in the first row
    // still meets the "-" of serial 10.
    const row rows[] = {
        {"two local devices on address 5", {20, "", true, 5, false, "0"}, 10},
        {"the device itself", {10, "", true, 5, false, "0"}, std::nullopt},
        {"a phone device beside a local one", {20, "", true, 5, true, "12,W34"}, std::nullopt},
        {"a local device beside a phone one", {20, "", true, 6, false, "0"}, std::nullopt},
        {"two devices behind one phone", {20, "", true, 6, true, "12,W34"}, 11},
        {"two devices behind two phones", {20, "", true, 6, true, "999"}, std::nullopt},
        {"no network access", {20, "", false, 5, false, "0"}, std::nullopt},
        {"a free address", {20, "", true, 7, false, "0"}, std::nullopt},
    };
    for (const row& r : rows)
        EXPECT_EQ(address_conflict(r.record, devices), r.conflict) << r.what;
}

TEST(DirectoryInput, AddressConflictsArePerPort) {
    const std::vector<device_row> devices = {
        {10, 5, "-", "on COM2", 1},
        {11, 7, "-", "stored before ports were known", any_port},
    };
    struct row {
        const char* what;
        device_record record;
        std::optional<int32_t> conflict;
    };
    // any_port matches in both directions: a record without a fixed port conflicts with serial 10
    // on port 1, and a record on port 4 conflicts with serial 11, whose port is not known. Two
    // different known ports never conflict.
    const row rows[] = {
        {"same address, same port", {20, "", true, 5, false, "0", 1}, 10},
        {"same address on another port", {20, "", true, 5, false, "0", 2}, std::nullopt},
        {"a device on any port may share the line", {20, "", true, 5, false, "0", any_port}, 10},
        {"beside a device of any port", {20, "", true, 7, false, "0", 4}, 11},
    };
    for (const row& r : rows)
        EXPECT_EQ(address_conflict(r.record, devices), r.conflict) << r.what;
}

TEST_F(Directory, ThePortIsStoredBesideTheAddressAndOldEntriesReadAnyPort) {
    install();
    add(50, 3, "-"); // written before devices knew their port
    ASSERT_TRUE(save_device({51, "pump", true, 3, false, "0", 2}));
    auto key = reg_key::open(hive::local_machine, std::string(settings_key) + "\\sernum51");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->read_integer("port"), 2);
    EXPECT_EQ(key->read_integer("netnum"), 3);
    EXPECT_EQ(device_port_read(50), any_port);
    EXPECT_EQ(list_devices()[1].port, 2);
    // The write itself reports success; the value out of range shows only in the next read, which
    // gives any_port.
    ASSERT_TRUE(device_port_write(50, 9)); // out of range: any port
    EXPECT_EQ(device_port_read(50), any_port);
    // Off the network the port is forgotten with the address.
    ASSERT_TRUE(save_device({51, "pump", false, 3, false, "0", 2}));
    EXPECT_EQ(device_port_read(51), any_port);
}

TEST_F(Directory, SavingWritesAddressTelephoneAndDescription) {
    install();
    // Network off: netnum -1 and "-", whatever the modem box says; then the modem step writes again.
    ASSERT_TRUE(save_device({30, "boiler", false, 12, true, "5W5"}));
    // The record carried address 12, but with its network flag off that number is dropped and -1
    // is stored.
    EXPECT_EQ(device_netnum_read(30), -1);
    EXPECT_EQ(device_phone_read(30), "5W5");
    EXPECT_EQ(device_descr_read(30), "boiler");
    // Saves over the same serial with both flags reversed: address 12 is now stored, while the
    // telephone becomes "-" even though the record still holds "5W5".
    ASSERT_TRUE(save_device({30, "boiler 2", true, 12, false, "5W5"}));
    EXPECT_EQ(device_netnum_read(30), 12);
    EXPECT_EQ(device_phone_read(30), "-");
    EXPECT_EQ(device_descr_read(30), "boiler 2");
}

TEST_F(Directory, AStoredAddressOutsideTheRangeIsNoAddress) {
    install();
    add(40, 150, "-");
    // The raw 150 stays in the store, but the list gives it as no_netnum, so filters and the
    // conflict check see a device without an address.
    EXPECT_EQ(list_devices()[0].netnum, no_netnum);
    EXPECT_TRUE(list_devices(list_filter::network).empty());
    // Nor does it take part in conflicts.
    EXPECT_FALSE(address_conflict({41, "", true, 150 % 100, false, "0"}, list_devices()));
}

} // namespace
