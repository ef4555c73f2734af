/*
 * Turns the comma-separated auto-load argument into checked settings and maps bit rates and port
 * indexes to their table and display forms. The text is split first, then port, speed, address,
 * attempts and folder are checked in that order, and the first refusal ends the parse with no
 * settings. Nothing is kept between calls, but the folder check asks the file system, so the same
 * text can be accepted once and refused later.
 */
#include "acquire/fastload_args.h"

#include "acquire/decimal_text.h"
#include "acquire/speed_table.h"

#include <array>
#include <filesystem>
#include <vector>

namespace tavlar {
namespace {

constexpr size_t k_fields = 8;

// Splits at commas; the last field runs to the end of the text.
std::vector<std::string_view> fields_of(std::string_view args) {
    // The fields are views into the caller's text and must not outlive it; an empty text gives one
    // empty field.
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = args.find(',');
        fields.push_back(args.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        args.remove_prefix(comma + 1);
    }
}

} // namespace

uint8_t autoload_speed_index(int64_t bits_per_second) {
    // The viewer's list up to 19200 (items 0..5 are indexes 0..5), then 57600.
    for (int item = 0; item + 1 < acquire::speed_item_count; ++item) {
        const uint8_t index = acquire::speed_index_of_item(item);
        if (bits_per_second <= acquire::speed_bits(index))
            return index;
    }
    // The loop stops short of the last item, so a rate above the others, such as 38400, lands here
    // instead of being refused.
    return acquire::speed_index_of_item(acquire::speed_item_count - 1);
}

std::optional<autoload_settings> parse_autoload_args(std::string_view args) {
    const std::vector<std::string_view> f = fields_of(args);
    // Extra fields pass: a folder given as "/data/a,b" arrives as "/data/a" in f[7] and "b" in an
    // unread ninth field.
    if (f.size() < k_fields)
        return std::nullopt;
    autoload_settings s;

    const auto port = parse_decimal(f[0]);
    if (!port || *port < 1 || *port > 6)
        return std::nullopt;
    s.port = int(*port - 1);

    const auto speed = parse_decimal(f[1]);
    if (!speed || *speed < 0)
        return std::nullopt;
    s.speed = autoload_speed_index(*speed);

    // A field that does not parse leaves the address at -1, the direct line, whereas a number such
    // as 100 rejects the whole argument.
    if (const auto address = parse_decimal(f[2])) {
        if (*address < 0 || *address > 99)
            return std::nullopt;
        s.address = int(*address);
    }

    // Fields 4 to 6 are read and not used.
    const auto attempts = parse_decimal(f[6]);
    // A bad count is never a reason to refuse: 100 or an unreadable text becomes 1, while 0 is
    // stored as it is.
    s.attempts = attempts && *attempts >= 0 && *attempts <= 99 ? int(*attempts) : 1;

    // With an error code passed, is_directory answers false for a path it cannot examine instead
    // of throwing.
    std::error_code ec;
    if (f[7].empty() || !std::filesystem::is_directory(std::filesystem::path(std::string(f[7])), ec))
        return std::nullopt;
    s.folder = std::string(f[7]);
    return s;
}

bool autoload_args_accepted(const std::string& args) { return parse_autoload_args(args).has_value(); }

std::string autoload_port_name(int port) { return "COM" + std::to_string(port + 1); }

} // namespace tavlar
