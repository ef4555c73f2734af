/*
 * Compares a proposed archive layout with the meter's memory; the first mismatch becomes the
 * message, and an empty string means no objection.
 */
#include "config_fit.h"

namespace tavlar::acquire {

std::string config_write_problem(std::int32_t meter_memory_bytes, std::optional<int> stated_kb,
                                 const tarcdescr_i& proposed) {
    const std::string meter_kb = std::to_string(meter_memory_bytes / 1024);
    // Widened to 64 bits so a large stated size cannot overflow; 32 KB is compared as 32768 bytes.
    if (stated_kb && std::int64_t(*stated_kb) * 1024 != meter_memory_bytes)
        return "the meter reports " + meter_kb + " KB of memory, not the " + std::to_string(*stated_kb) +
               " KB given: nothing written";
    if (proposed.mem_size != meter_memory_bytes)
        return "the configuration is for " + std::to_string(proposed.mem_size / 1024) + " KB of memory, the meter has " +
               meter_kb + " KB: nothing written";
    // fits() uses the proposal's own memory size, which the check above has made equal to the
    // meter's.
    if (!proposed.fits())
        return "the archives need " + std::to_string(proposed.arc_end) + " bytes, the meter's memory has " +
               std::to_string(meter_memory_bytes) + ": nothing written";
    return {};
}

} // namespace tavlar::acquire
