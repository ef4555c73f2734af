// Text commands to a telephone modem on the library's port.
#pragma once

#include <cstddef>

namespace surel::modem {

inline constexpr std::size_t kMaxCommand = 80;  // bytes, before the carriage return
inline constexpr std::size_t kMaxAnswer = 200;  // bytes collected after a command

} // namespace surel::modem
