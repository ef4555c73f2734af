/*
 * Writes the installed version and language into the machine hive, and reads the version back as a
 * number that can be compared.
 */
#include "base/installed_key.h"

#include "base/settings_store.h"

namespace tavlar::settings {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

std::optional<int> version_number(std::string_view text) {
    // The length is tested first, so indexes 0 and 2 can be read.
    if (text.size() < 3 || !is_digit(text[0]) || !is_digit(text[2]))
        return std::nullopt;
    int minor = text[2] - '0';
    if (text.size() >= 4 && is_digit(text[3]))
        minor = minor * 10 + (text[3] - '0');
    return (text[0] - '0') * 100 + minor;
}

std::optional<int> registered_version() {
    auto key = reg_key::open(hive::local_machine, settings_key);
    if (!key)
        return std::nullopt;
    auto text = key->read_string("Version");
    if (!text)
        return std::nullopt;
    return version_number(*text);
}

void write_installed_key(uint8_t langid) {
    // With create set, open returns a key or throws, so the result needs no test.
    auto key = reg_key::open(hive::local_machine, settings_key, true);
    key->write_string("Version", installed_version_text);
    key->write_integer("langid", langid);
}

} // namespace tavlar::settings
