// UTF-8 helpers for texts measured in characters, and reading the Windows-1251
// code page of older templates (the workbook writer has the other direction).
#pragma once

#include <string>
#include <string_view>

namespace tavlar {

// Number of characters (code points) of a UTF-8 text; stray bytes count as one each.
std::size_t utf8_length(std::string_view text);

// The first max_chars characters of a UTF-8 text; a cut never splits a character.
std::string utf8_cut(std::string_view text, std::size_t max_chars);

// The text padded on the right with blanks to width characters (never cut).
std::string utf8_pad_right(std::string_view text, std::size_t width);

// True when the bytes form well-formed UTF-8 (no overlongs, no surrogates).
bool is_valid_utf8(std::string_view bytes);

// Windows-1251 bytes as UTF-8; the one unassigned byte (0x98) becomes U+FFFD.
std::string cp1251_to_utf8(std::string_view bytes);

} // namespace tavlar
