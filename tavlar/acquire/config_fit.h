// Whether a new archive configuration may be written to a meter: it is built
// on the configuration read from that meter, so the memory size is the
// meter's own; a size the user states may only confirm it. Checked before the
// erase, which loses every archive in the meter.
#pragma once

#include "arc_config.h"

#include <optional>
#include <string>

namespace tavlar::acquire {

// Empty when `proposed` may be written to a meter whose memory holds
// `meter_memory_bytes`; otherwise why not (ending "nothing written").
// `stated_kb` is the memory size the user gave, if any.
std::string config_write_problem(std::int32_t meter_memory_bytes, std::optional<int> stated_kb,
                                 const tarcdescr_i& proposed);

} // namespace tavlar::acquire
