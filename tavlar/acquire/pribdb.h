// The device directory: one sub-key "sernumN" of the settings key per meter,
// with its description, telephone number, RS-485 address and the port
// (COM1..COM6 as 0..5) of its line. Widget-free: the
// windows show the boxes, this file reads, checks and writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlar::directory {

// Telephone number of a device reached without a modem.
inline constexpr std::string_view no_phone = "-";
// Network address of a device that is not on a network.
inline constexpr int32_t no_netnum = -1;
// Port of a device reached on any port: entries stored before devices knew
// their port read so.
inline constexpr int32_t any_port = -1;
// Highest serial number a user may enter.
inline constexpr int32_t max_serial = 1000000;

// Which devices the list shows (the items of the filter radio group).
enum class list_filter { all = 0, network = 1, modem = 2 };

// One device as the list shows it.
struct device_row {
    int32_t serial = 0;
    int32_t netnum = no_netnum;         // 0..99, or no_netnum (also for stored values outside 0..99)
    std::string phone{no_phone};
    std::string descr;
    int32_t port = any_port; // 0..5, or any_port (also for stored values outside 0..5)
    // The address cell: the number, or "-".
    std::string netnum_text() const;
};

// What the properties window saves for a device.
struct device_record {
    int32_t serial = 0;
    std::string descr;
    bool network = false;
    int32_t netnum = 0;
    bool modem = false;
    std::string phone{"0"};
    int32_t port = any_port;
};

// Name of a device's sub-key: "sernum" and the serial in decimal.
std::string device_key_name(int32_t serial);

// True when the settings key exists (the program was installed).
bool directory_installed();

// One value of one device; absent values read as "", "-" and -1.
std::string device_descr_read(int32_t serial);
std::string device_phone_read(int32_t serial);
int32_t device_netnum_read(int32_t serial);
// 0..5, or any_port when absent or out of range.
int32_t device_port_read(int32_t serial);

// Write one value, creating the device's sub-key when needed. False, with
// nothing written, when the settings key is missing. A settings file that
// cannot be written throws settings::settings_error.
bool device_descr_write(int32_t serial, std::string_view text);
bool device_phone_write(int32_t serial, std::string_view text);
bool device_netnum_write(int32_t serial, int32_t netnum);
bool device_port_write(int32_t serial, int32_t port);

// True when the device's sub-key exists.
bool device_exists(int32_t serial);

// Removes a device with its values; false when it was not there.
bool device_remove(int32_t serial);

// The devices in the store's order, filtered as the list's radio group says.
std::vector<device_row> list_devices(list_filter filter = list_filter::all);

// A serial number as typed: at most 8 characters, a decimal integer 0..1000000.
std::optional<int32_t> parse_serial(std::string_view text);

// A network address as typed: at most 8 characters, a decimal integer 0..99.
std::optional<int32_t> parse_netnum(std::string_view text);

// A character typed into the telephone field: "w" becomes "W"; digits, ",",
// "W" and control characters pass; anything else is refused (nothing).
std::optional<char32_t> accept_phone_char(char32_t c);

// The device that holds the record's network address on the same line: same
// address, another serial, either both reached without a modem or both
// through the same telephone number, and the same port (a device on any port
// may be on the record's line, so it counts). Nothing when the address is
// free, or when the record has no network access.
std::optional<int32_t> address_conflict(const device_record& record, const std::vector<device_row>& devices);

// Saves a record as the properties window does: the address and the port (or
// -1 for both with "-" as telephone), then the telephone, then the description. False, with nothing
// written, when the settings key is missing.
bool save_device(const device_record& record);

} // namespace tavlar::directory
