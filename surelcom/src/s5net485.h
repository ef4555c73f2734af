// The RS-485 device list: meters on a network, each with a name that carries
// its network address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace surel {

// Network address carried in a list name: two leading digits give
// 10 * first + second, a digit followed by ':' gives that digit, else -1.
int32_t net485_address(std::string_view name);

// Key of the name line of RS-485 list entry i ("prib485s5_<i>_name").
std::string net485_name_key(int32_t index);

} // namespace surel
