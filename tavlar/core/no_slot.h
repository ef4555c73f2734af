// The library's "no slot" value: no archive image is held. Every holder of a
// library slot (the document, the acquisition, the fleet, s5tool) starts and
// ends with it.
#pragma once

#include <cstdint>

namespace tavlar {

inline constexpr std::uint8_t no_slot = 200;

} // namespace tavlar
