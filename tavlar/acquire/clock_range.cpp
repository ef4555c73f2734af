/*
 * Reads the computer's local time through localtime_r, which uses no shared buffer.
 */
#include "clock_range.h"

namespace tavlar::acquire {

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace tavlar::acquire
