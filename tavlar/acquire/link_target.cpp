/*
 * Turns the texts for port, speed, address, carrier entry, retries, time-out and device into
 * values, and passes a finished target to the library. A parser either returns a value in range or
 * throws link_value_error with the accepted form, so callers never get a partly valid result.
 * apply_target() checks nothing itself and relies on the fields having been parsed.
 */
#include "link_target.h"

#include "base/whole_number.h"
#include "surelcom.h"

#include <charconv>
#include <cmath>

namespace tavlar::acquire {
namespace {

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole decimal number in [low, high], digits only.
int whole(std::string_view text, int low, int high) {
    if (const auto n = whole_number_in(text, low, high))
        return int(*n);
    throw link_value_error("takes " + std::to_string(low) + ".." + std::to_string(high) + ", not " + quoted(text));
}

} // namespace

std::uint8_t parse_port(std::string_view text) {
    // Only an upper-case prefix is removed: "COM3" and "3" both give index 2, while "com3" and
    // "COM10" are refused.
    const std::string_view digits = text.starts_with("COM") ? text.substr(3) : text;
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '6')
        throw link_value_error("takes COM1..COM6, not " + quoted(text));
    return std::uint8_t(digits[0] - '1');
}

std::string port_name(std::uint8_t port_index) { return "COM" + std::to_string(port_index + 1); }

std::uint8_t parse_speed(std::string_view text) {
    if (auto index = speed_index_of(text))
        return *index;
    throw link_value_error("takes " + std::string(speed_list_text()) + ", not " + quoted(text));
}

// The range fits a byte, so the narrowing loses nothing.
std::uint8_t parse_address(std::string_view text) { return std::uint8_t(whole(text, 0, 99)); }

std::uint8_t parse_carrier_entry(std::string_view text) { return std::uint8_t(whole(text, 0, 255)); }

int parse_retries(std::string_view text) { return whole(text, 0, 99); }

float parse_timeout(std::string_view text) {
    float seconds = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale and skips no leading spaces. In fixed format "1e2" stops at
    // the "e", and the comparison with end then refuses it, as it does "2.0s".
    const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    // from_chars also reads "nan", which would slip through both range comparisons because they
    // are false for it.
    if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > 600)
        throw link_value_error("takes seconds above 0 and at most 600 (e.g. 2.0), not " + quoted(text));
    return seconds;
}

std::string parse_device(std::string_view text) {
    if (text.empty())
        throw link_value_error("takes a device path, not an empty text");
    return std::string(text);
}

void apply_target(const link_target& target) {
    s5_set_port(target.port_index, speed_key(target.speed_index));
    // An unset time-out or empty device makes no call, so this function does not undo what an
    // earlier target set.
    if (target.timeout)
        s5_timeout(*target.timeout);
    if (!target.device.empty())
        s5_map_port_device(target.port_index, target.device.c_str());
}

} // namespace tavlar::acquire
