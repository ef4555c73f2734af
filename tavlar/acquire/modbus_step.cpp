/*
 * Carries one Modbus request to a meter and judges what comes back. A caller selects the port,
 * runs the exchange, which takes the network or the direct route by the target's flag, and hands
 * the received bytes to the reply checks. A failed start, link or exchange is returned inside the
 * reply structure, while a reply that arrived but cannot be accepted is found only by those
 * checks.
 */
#include "modbus_step.h"

#include "speed_table.h"
#include "surelcom.h"

#include <algorithm>
#include <array>

namespace tavlar::acquire {
namespace {

constexpr std::uint8_t meter = S5_DEVICE_METER;

// The expected reply length goes in by pointer, and whatever value is left there is used to read
// and copy the reply. Nothing here compares sizes.request with the span, so the caller must keep
// the two in agreement.
exchange_reply network_exchange(std::span<const std::uint8_t> request, const exchange_sizes& sizes,
                                text_id start_failure) {
    exchange_reply out;
    std::uint8_t slot = no_slot;
    std::uint8_t length = sizes.reply;
    if (s5_modbus_exchange(meter, &slot, request.data(), sizes.buffer, sizes.request, &length, 1) != S5_START_OK) {
        out.failure = job_message{start_failure};
        return out;
    }
    // The library is told that this array holds sizes.buffer bytes, so that figure must not exceed
    // 256.
    std::array<std::uint8_t, 256> buffer{};
    if (!s5_comwork_ok())
        out.failure = job_message{text_id::acq_no_communication};
    else if (!s5_modbus_get_netotvet(slot, buffer.data(), sizes.buffer, length))
        out.failure = job_message{text_id::acq_exchange_error};
    else
        out.bytes.assign(buffer.begin(), buffer.begin() + length);
    // The three outcomes above meet here, so a started exchange gives its slot back whether or not
    // a reply was read.
    s5_free_data(slot);
    return out;
}

exchange_reply direct_exchange(std::span<const std::uint8_t> request, const exchange_sizes& sizes,
                               text_id start_failure) {
    exchange_reply out;
    std::uint8_t slot = no_slot;
    if (s5_exchange_netkadr(meter, &slot, request.data(), sizes.buffer, sizes.request) != S5_START_OK) {
        out.failure = job_message{start_failure};
        return out;
    }
    // The start returns before the exchange is over, so the thread polls every 5 ms; the link
    // status is tested only after this.
    while (!s5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!s5_comwork_ok()) {
        s5_free_data(slot);
        out.failure = job_message{text_id::acq_no_communication};
        return out;
    }
    std::array<std::uint8_t, 256> buffer{};
    std::uint8_t length = 0, is_answer = 0;
    s5_get_netotvet(slot, buffer.data(), sizes.buffer, &length, &is_answer);
    s5_free_data(slot);
    if (!is_answer)
        out.failure = job_message{text_id::acq_exchange_error};
    else
        out.bytes.assign(buffer.begin(), buffer.begin() + length);
    return out;
}

} // namespace

job_message modbus_exception_message(std::uint8_t code) {
    job_message m(text_id::acq_modbus_error, std::to_string(code));
    m.exception_code = code;
    return m;
}

job_message address_mismatch_message(std::uint8_t reply_address) {
    job_message m(text_id::acq_address_mismatch);
    m.reply_address = reply_address;
    return m;
}

void select_port(const link_target& target) { s5_set_port(target.port_index, speed_key(target.speed_index)); }

exchange_reply exchange(const link_target& target, std::span<const std::uint8_t> request,
                        const exchange_sizes& sizes, text_id start_failure) {
    return target.network ? network_exchange(request, sizes, start_failure)
                          : direct_exchange(request, sizes, start_failure);
}

// The first failed check decides the message. The checksum comes first because the exception flag
// and code of a damaged reply mean nothing.
std::optional<job_message> check_reply(const link_target& target, std::span<const std::uint8_t> reply,
                                       int buffer_size) {
    std::uint8_t crc_ok = 0, exception = 0, code = 0;
    s5_modbus_otvetcheck(std::uint16_t(reply.size()), reply.data(), buffer_size, &crc_ok, &exception, &code);
    if (!crc_ok)
        return job_message{text_id::acq_checksum};
    if (exception)
        return modbus_exception_message(code);
    // An empty reply has no address to report, and stopping here keeps reply[0] below within
    // bounds.
    if (target.net_address != 0 && reply.empty())
        return job_message{text_id::acq_address_mismatch};
    // With target address 5, a reply starting with 7 is refused and the message carries 7; target
    // address 0 skips the comparison.
    if (target.net_address != 0 && reply[0] != target.net_address)
        return address_mismatch_message(reply[0]);
    return std::nullopt;
}

} // namespace tavlar::acquire
