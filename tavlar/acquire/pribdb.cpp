/*
 * Keeps the meter directory in the settings store, one sub-key per serial number, and checks what
 * a user enters for it. Reads open a device's key without creating it and fall back to defaults,
 * while writes create it, but only when the settings key is already there. The list is built by
 * turning sub-key names back into serials and reading each value through the same readers. The
 * conflict check works on such a list and does not touch the store, so the caller runs it before
 * saving.
 */
#include "acquire/pribdb.h"

#include "acquire/decimal_text.h"
#include "base/settings_store.h"

#include <charconv>

namespace tavlar::directory {
namespace {

using settings::hive;
using settings::reg_key;

constexpr std::string_view key_prefix = "sernum";

std::string device_path(int32_t serial) {
    return std::string(settings::settings_key) + "\\" + device_key_name(serial);
}

// Opens without creating, so reading an unknown serial leaves no empty device behind; the readers
// turn the missing key into their defaults.
std::optional<reg_key> device_key(int32_t serial) { return reg_key::open(hive::local_machine, device_path(serial)); }

// Opens (creating) the device's key, but only under an installed settings key.
std::optional<reg_key> device_key_for_writing(int32_t serial) {
    // The nothing returned here is what makes the four writers answer false.
    if (!directory_installed())
        return std::nullopt;
    return reg_key::open(hive::local_machine, device_path(serial), true);
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (low(a[i]) != low(b[i]))
            return false;
    }
    return true;
}

// The serial of a sub-key name, when it names a device. Only the canonical
// decimal form counts: "sernum025" could not be found again under 25.
std::optional<int32_t> serial_of_key(std::string_view name) {
    // The prefix is compared without regard to ASCII case, so "SERNUM25" also yields 25; a bare
    // prefix with no digits is refused.
    if (name.size() <= key_prefix.size() || !ascii_iequal(name.substr(0, key_prefix.size()), key_prefix))
        return std::nullopt;
    const std::string_view digits = name.substr(key_prefix.size());
    int32_t serial = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), serial);
    // The number must use up the whole rest of the name, fit 32 bits and print back to the same
    // digits. That turns away "sernum25x", overlong numbers and leading zeros.
    if (ec != std::errc() || end != digits.data() + digits.size() || serial < 0 ||
        std::to_string(serial) != digits)
        return std::nullopt;
    return serial;
}

// The length is limited before parsing, and the value is compared as 64 bits, so narrowing it
// afterwards cannot change it.
std::optional<int32_t> parse_bounded(std::string_view text, int32_t highest) {
    if (text.size() > 8)
        return std::nullopt;
    const std::optional<int64_t> value = parse_decimal(text);
    if (!value || *value < 0 || *value > highest)
        return std::nullopt;
    return int32_t(*value);
}

} // namespace

// Values outside 0..99 show as the same "-" that stands for a missing telephone.
std::string device_row::netnum_text() const {
    return netnum >= 0 && netnum <= 99 ? std::to_string(netnum) : std::string(no_phone);
}

std::string device_key_name(int32_t serial) { return std::string(key_prefix) + std::to_string(serial); }

bool directory_installed() { return reg_key::exists(hive::local_machine, settings::settings_key); }

std::string device_descr_read(int32_t serial) {
    const auto key = device_key(serial);
    return key ? key->read_string("descr").value_or("") : std::string();
}

std::string device_phone_read(int32_t serial) {
    const auto key = device_key(serial);
    return key ? key->read_string("telef").value_or(std::string(no_phone)) : std::string(no_phone);
}

// Returns the stored number as it is, without a range check; the list does that for its rows.
int32_t device_netnum_read(int32_t serial) {
    const auto key = device_key(serial);
    return key ? key->read_integer("netnum").value_or(no_netnum) : no_netnum;
}

int32_t device_port_read(int32_t serial) {
    const auto key = device_key(serial);
    const int32_t port = key ? key->read_integer("port").value_or(any_port) : any_port;
    // A stored 6 or -3 reads as any_port, so callers can rely on 0..5 or -1.
    return port >= 0 && port <= 5 ? port : any_port;
}

bool device_descr_write(int32_t serial, std::string_view text) {
    auto key = device_key_for_writing(serial);
    if (key)
        key->write_string("descr", text);
    return key.has_value();
}

bool device_phone_write(int32_t serial, std::string_view text) {
    auto key = device_key_for_writing(serial);
    if (key)
        key->write_string("telef", text);
    return key.has_value();
}

bool device_netnum_write(int32_t serial, int32_t netnum) {
    auto key = device_key_for_writing(serial);
    if (key)
        key->write_integer("netnum", netnum);
    return key.has_value();
}

bool device_port_write(int32_t serial, int32_t port) {
    auto key = device_key_for_writing(serial);
    // The same range rule as on reading, so an invalid port is stored as -1 and not kept.
    if (key)
        key->write_integer("port", port >= 0 && port <= 5 ? port : any_port);
    return key.has_value();
}

bool device_exists(int32_t serial) { return reg_key::exists(hive::local_machine, device_path(serial)); }

bool device_remove(int32_t serial) { return reg_key::remove(hive::local_machine, device_path(serial)); }

std::vector<device_row> list_devices(list_filter filter) {
    std::vector<device_row> rows;
    const auto base = reg_key::open(hive::local_machine, settings::settings_key);
    if (!base)
        return rows;
    for (const std::string& name : base->subkey_names()) {
        const std::optional<int32_t> serial = serial_of_key(name);
        // The settings key may hold sub-keys that are not devices; they are passed over.
        if (!serial)
            continue;
        device_row row;
        row.serial = *serial;
        const int32_t netnum = device_netnum_read(row.serial);
        // Normalised before the filter below, so a device with a stored address of 150 counts as
        // having none and is left out of the network list.
        row.netnum = netnum >= 0 && netnum <= 99 ? netnum : no_netnum;
        row.phone = device_phone_read(row.serial);
        row.descr = device_descr_read(row.serial);
        row.port = device_port_read(row.serial);
        if (filter == list_filter::network && row.netnum == no_netnum)
            continue;
        if (filter == list_filter::modem && row.phone == no_phone)
            continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<int32_t> parse_serial(std::string_view text) { return parse_bounded(text, max_serial); }

std::optional<int32_t> parse_netnum(std::string_view text) { return parse_bounded(text, 99); }

std::optional<char32_t> accept_phone_char(char32_t c) {
    if (c == U'w')
        return U'W';
    // Control characters must pass because editing keys such as Backspace (0x08) can arrive as
    // characters.
    if ((c >= U'0' && c <= U'9') || c == U',' || c == U'W' || c < 0x20 || c == 0x7F)
        return c;
    return std::nullopt;
}

// Returns the first device in list order that clashes. For example, serial 10 at address 5 on port
// 0 without a modem clashes with serial 11 at address 5 on any port without a modem, so 11 is
// returned; were serial 11 on port 1, there would be no clash.
std::optional<int32_t> address_conflict(const device_record& record, const std::vector<device_row>& devices) {
    if (!record.network)
        return std::nullopt;
    for (const device_row& other : devices) {
        // Skipping the record's own serial lets a device already in the list be saved again with
        // its address unchanged.
        if (other.netnum != record.netnum || other.serial == record.serial)
            continue;
        // Two ports rule each other out only when both are known; any_port on either side may mean
        // the same line.
        if (record.port != any_port && other.port != any_port && record.port != other.port)
            continue;
        const bool other_local = other.phone == no_phone;
        // Devices behind different telephone numbers, or one local and one remote, sit on separate
        // lines and may share an address.
        if ((!record.modem && other_local) || (record.modem && !other_local && other.phone == record.phone))
            return other.serial;
    }
    return std::nullopt;
}

bool save_device(const device_record& record) {
    // Tested once before anything is written; the writers test the same key again, and their
    // results are not looked at here.
    if (!directory_installed())
        return false;
    if (record.network) {
        device_netnum_write(record.serial, record.netnum);
        device_port_write(record.serial, record.port);
    } else {
        // Leaving the network overwrites the old address and port, so the device no longer blocks
        // that address for others.
        device_netnum_write(record.serial, no_netnum);
        device_port_write(record.serial, any_port);
        device_phone_write(record.serial, no_phone);
    }
    device_phone_write(record.serial, record.modem ? std::string_view(record.phone) : no_phone);
    device_descr_write(record.serial, record.descr);
    return true;
}

} // namespace tavlar::directory
