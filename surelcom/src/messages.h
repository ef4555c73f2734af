// The library's own bilingual message table and length-prefixed strings.
#pragma once

#include "surel_text/length_prefixed.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace surel {

// Codes of the message table used by the file operations and the lists.
inline constexpr int kMsgWrongSize = 104;        // "Incorrect file size"
inline constexpr int kMsgWrongSizeCaption = 105; // "Error of read"
inline constexpr int kMsgFile = 106;             // "File "
inline constexpr int kMsgNotFound = 107;         // " not found"
inline constexpr int kMsgReadCaption = 108;      // "Error of read"
inline constexpr int kMsgNotFileOf = 109;        // "This file is not file "
inline constexpr int kMsgNotArchive = 110;       // an existing file that is no archive
inline constexpr int kMsgWriteCaption = 111;     // "Error of write"
inline constexpr int kMsgOverwrite = 112;        // "File is already exists. Overwrite?"
inline constexpr int kMsgDeviceName = 116;       // "Surel-5"

// Text of a message code in the current language (first entry with the code
// wins); the empty text for a code that is not in the table.
std::string message_text(int code);
// Same for an explicit language (0 Russian, anything else English).
std::string message_text(int code, uint8_t language);

// Length-prefixed strings (byte 0 the length) and their UTF-8 cut: the rule
// the clients use as well.
using text::get_length_prefixed;
using text::put_length_prefixed;
using text::utf8_prefix;

} // namespace surel
