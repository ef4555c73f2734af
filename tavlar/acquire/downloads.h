// Archive download jobs: direct, carrier (select a stored archive, then the
// direct download) and RS-485 network. Each starts only when no exchange is
// busy, discards the held image at its start, and on success leaves the new
// image in state.archive_slot with archive_loaded set and archive_saved clear.
#pragma once

#include "acquisition_state.h"
#include "job.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tavlar::acquire {

// Size of the network download buffer: at most 5555 frames of 36 bytes.
inline constexpr std::size_t network_buffer_size = 200001;
// This meter's type byte ("G"), in every archive frame and carrier entry.
inline constexpr std::uint8_t meter_type_code = 71;

// The library's archive download at the state's port and speed. The job's
// percent and link state follow the library's; cancel breaks the exchange.
std::unique_ptr<job> make_direct_download(acquisition_state& state);

// The carrier serves stored archive `entry_index` (255 when none is chosen),
// then the direct download runs. entry_type is the type recorded for the
// entry when the carrier's list was read; a type other than 71 is refused
// ("Incorrect device type"), none skips it here; the entry is read again
// before the download anyway, so an entry the carrier does not hold and one of
// another type (named) are refused whatever the caller knew.
std::unique_ptr<job> make_carrier_download(acquisition_state& state, std::uint8_t entry_index,
                                           std::optional<std::uint8_t> entry_type);

// The network download of the meter at `address` (0..99; 0 = any): frame by
// frame with Modbus requests on one open port, on the job's thread. Cancel
// ends it silently after the frame in progress.
std::unique_ptr<job> make_network_download(acquisition_state& state, std::uint8_t address);

// The link status the library reports now, masked to its low 7 bits.
std::uint8_t library_link_state();

} // namespace tavlar::acquire
