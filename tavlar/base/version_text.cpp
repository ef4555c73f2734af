/*
 * Shortens a dotted file version by splitting it at the dots and turning the third field into a
 * letter.
 */
#include "base/version_text.h"

#include <charconv>
#include <optional>
#include <vector>

namespace tavlar {
namespace {

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        // Empty fields are kept: "3..2" gives "3", "" and "2", and an empty text gives one empty
        // part, so parts[0] exists for the caller.
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

std::optional<long long> whole_number(std::string_view text) {
    // from_chars does not accept a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters and overflow also count as no number, which leaves the version without a
    // letter.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string make_version_text(std::string_view file_version) {
    std::vector<std::string_view> parts = split_dots(file_version);
    std::string_view major = parts[0];
    std::string_view minor = parts.size() > 1 ? parts[1] : std::string_view{};
    std::string_view release = parts.size() > 2 ? parts[2] : std::string_view{};
    if (major.empty())
        return {};
    if (minor.empty())
        return std::string(major);
    std::string text = std::string(major) + "." + std::string(minor);
    if (auto r = whole_number(release); r && *r > 0)
        text += *r > 25 ? 'z' : char('a' + *r - 1);
    return text;
}

} // namespace tavlar
