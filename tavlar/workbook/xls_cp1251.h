// Windows-1251 text for the workbook format, which has no Unicode.
#pragma once

#include <string>
#include <string_view>

namespace tavlar {

// Byte written for a character that Windows-1251 cannot represent.
inline constexpr char cp1251_replacement = '?';

// Converts UTF-8 text to Windows-1251 bytes, one byte per character. A
// character outside the code page, and every malformed UTF-8 sequence, becomes
// one replacement byte.
std::string utf8_to_cp1251(std::string_view utf8);

} // namespace tavlar
