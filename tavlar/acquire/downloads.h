// Archive download jobs: direct, carrier (select a stored archive, then the
// direct download) and RS-485 network. They are the session's building
// blocks: the session holds the line and the image (acquisition_session.h).
// On success the job leaves the image's slot in *slot (written on the job's
// thread before the job ends); on any other end *slot is no_slot.
#pragma once

#include "job.h"
#include "link_target.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace tavlar::acquire {

// Size of the network download buffer: at most 5555 frames of 36 bytes.
inline constexpr std::size_t network_buffer_size = 200001;
// This meter's type byte ("G"), in every archive frame and carrier entry.
inline constexpr std::uint8_t meter_type_code = 71;

// The library's archive download at the target's port and speed. The job's
// percent and link state follow the library's; cancel breaks the exchange.
std::unique_ptr<job> make_direct_download(const link_target& target, std::shared_ptr<std::uint8_t> slot);

// The carrier serves stored archive target.carrier_entry (255 when none is
// chosen), then the direct download runs; a cancel between the two ends the
// job before the download starts. entry_type is the type recorded for the
// entry when the carrier's list was read; a type other than 71 is refused
// ("Incorrect device type") before any traffic, none skips the check; the
// entry is read again before the download anyway, so an entry the carrier
// does not hold and one of another type (named) are refused whatever the
// caller knew.
std::unique_ptr<job> make_carrier_download(const link_target& target, std::optional<std::uint8_t> entry_type,
                                           std::shared_ptr<std::uint8_t> slot);

// The network download of the meter at target.net_address (0..99; 0 = any):
// frame by frame with Modbus requests on one open port, on the job's thread.
// Cancel ends it silently after the frame in progress. With target.retries a
// bad frame is tried again, at most that many times (frame_retry.h); 0 ends
// it at the first bad frame.
std::unique_ptr<job> make_network_download(const link_target& target, std::shared_ptr<std::uint8_t> slot);

// The link status the library reports now, masked to its low 7 bits.
std::uint8_t library_link_state();

} // namespace tavlar::acquire
