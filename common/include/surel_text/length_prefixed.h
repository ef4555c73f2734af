// Length-prefixed strings, the library's interface convention for names and
// texts: byte 0 holds the byte count (at most 255), the bytes follow in a
// buffer of 256. Header-only, so the library, the tools and the viewer use
// the same rule and the library's interface stays surelcom.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace surel::text {

// The most bytes a length-prefixed string holds.
inline constexpr std::size_t max_length_prefixed = 255;

// The longest prefix of text within max_bytes that does not split a UTF-8
// character: a cut lands on a character start.
inline std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    std::size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// Writes text into buffer (256 bytes): the length, then at most
// min(255, max_len) bytes cut on a character boundary. Returns how many
// bytes of text were kept; a caller that must not cut (a path) checks
// fits_length_prefixed first.
inline std::size_t put_length_prefixed(std::uint8_t* buffer, std::string_view text,
                                       std::size_t max_len = max_length_prefixed) {
    const std::string_view part = utf8_prefix(text, std::min(max_len, max_length_prefixed));
    buffer[0] = static_cast<std::uint8_t>(part.size());
    if (!part.empty()) // an empty view may carry a null pointer, which memcpy must not get
        std::memcpy(buffer + 1, part.data(), part.size());
    return part.size();
}

// Whether text goes into a length-prefixed string whole.
inline bool fits_length_prefixed(std::string_view text) { return text.size() <= max_length_prefixed; }

// The text of a length-prefixed string.
inline std::string get_length_prefixed(const std::uint8_t* buffer) {
    return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

} // namespace surel::text
