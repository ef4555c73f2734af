// The exchange step shared by the configuration and clock jobs: one Modbus
// request raw on the RS-485 line, or inside the frame exchange of the direct
// line, then the reply checks in their fixed order.
#pragma once

#include "job.h"
#include "link_target.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tavlar::acquire {

// Sizes of one exchange: buffer B, request length L, reply length R expected on the network.
struct exchange_sizes {
    int buffer = 50;
    std::uint8_t request = 8;
    std::uint8_t reply = 8;
};

struct exchange_reply {
    std::optional<job_message> failure; // start, link or exchange failure
    std::vector<std::uint8_t> bytes;    // the reply as received
};

// Selects the target's port and speed in the library.
void select_port(const link_target& target);

// One exchange; start_failure is the text of a refused start. Blocks the
// calling thread (a job's) until the reply is in.
exchange_reply exchange(const link_target& target, std::span<const std::uint8_t> request,
                        const exchange_sizes& sizes, text_id start_failure);

// The messages of a Modbus exception reply and of a reply from another
// address, with the code or address they refer to.
job_message modbus_exception_message(std::uint8_t code);
job_message address_mismatch_message(std::uint8_t reply_address);

// The reply checks in order: checksum, Modbus exception (with its number),
// network address (when the target's address is not 0); nothing when accepted.
std::optional<job_message> check_reply(const link_target& target, std::span<const std::uint8_t> reply, int buffer_size);

} // namespace tavlar::acquire
