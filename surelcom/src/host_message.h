// Messages the library shows to the user go through the host's handler.
#pragma once

#include <cstdint>
#include <string>

namespace surel {

// Shows text with caption through the installed handler and returns the
// button pressed (S5_ANSWER_*). Without a handler: standard error, and the
// answer is OK for a plain message, otherwise Cancel or No.
int32_t show_host_message(const std::string& text, const std::string& caption, int32_t kind,
                          int32_t buttons);

} // namespace surel
