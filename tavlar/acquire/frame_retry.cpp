/*
 * Keeps the retry counts of a network download and moves the meter on to the next missing frame
 * after a bad one. The counters of frame_retry send nothing; the caller asks them whether to go
 * on, restart or skip a frame. The proof works in layers: resume_at_next_frame() compares two
 * frames through reads_back(), which sets the frame address and then reads, and both requests go
 * through exchange(). A failure at any layer comes back as false or an empty reply, with no retry
 * here.
 */
#include "frame_retry.h"

#include "surelcom.h"

#include <algorithm>
#include <optional>

namespace tavlar::acquire {
namespace {

constexpr std::uint8_t kMeter = S5_DEVICE_METER;
constexpr std::uint8_t kWriteReply = 8;

// Sends one request and returns the reply when it is intact, from the meter
// asked and of the expected length.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> exchange(std::uint8_t address, const std::array<std::uint8_t, 100>& request,
                                                   std::uint8_t request_length) {
    // The length goes in as the expected size and is compared with N again after the call, which
    // can change it through the pointer.
    std::uint8_t slot = 255, length = std::uint8_t(N);
    if (s5_modbus_exchange(kMeter, &slot, request.data(), 100, request_length, &length, 0) != S5_START_OK)
        return std::nullopt;
    std::array<std::uint8_t, 100> reply{};
    // The reply is fetched only after a good exchange, and the slot is freed before either outcome
    // returns.
    const bool got = s5_comwork_ok() && s5_modbus_get_netotvet(slot, reply.data(), 100, length);
    s5_free_data(slot);
    if (!got || length != N)
        return std::nullopt;
    std::uint8_t crc_ok = 0, exception = 0, code = 0;
    s5_modbus_otvetcheck(length, reply.data(), 100, &crc_ok, &exception, &code);
    // Address 0 switches off the sender check; for address 5, a reply starting with 7 is refused.
    if (!crc_ok || exception || (address != 0 && reply[0] != address))
        return std::nullopt;
    std::array<std::uint8_t, N> out{};
    std::copy_n(reply.begin(), N, out.begin());
    return out;
}

bool point_at(std::uint8_t address, int32_t frame) {
    std::array<std::uint8_t, 100> request{};
    const int32_t length = s5_modbus_setkadradr(address, request.data(), int32_t(request.size()), frame, 0);
    return exchange<kWriteReply>(address, request, std::uint8_t(length)).has_value();
}

// The frame at `frame` read through the frame address equals the block received.
bool reads_back(std::uint8_t address, int32_t frame, std::span<const std::uint8_t> block) {
    // The read request names no frame, so the address must be set first.
    if (!point_at(address, frame))
        return false;
    std::array<std::uint8_t, 100> request{};
    const int32_t length = s5_modbus_readkadr(address, request.data(), int32_t(request.size()));
    const auto reply = exchange<std::tuple_size_v<frame_reply>>(address, request, std::uint8_t(length));
    // The image follows four header bytes: bytes 4 to 39 of the 42 are compared, and the CRC at 40
    // and 41 is left out.
    return reply && std::equal(block.begin(), block.end(), reply->begin() + 4);
}

} // namespace

// With 2 allowed, the first and second bad frames in a row return true and the third false.
bool frame_retry::attempt() { return ++in_a_row_ <= allowed_; }

bool frame_retry::restart() {
    if (restarts_ >= allowed_)
        return false;
    ++restarts_;
    // A restart gives the bad-frame count a fresh start, but restarts_ is never reset, so the
    // total stays bounded.
    in_a_row_ = 0;
    waiting_ = true;
    skipped_ = 0;
    return true;
}

bool frame_retry::keep(bool first_frame) {
    if (!waiting_)
        return true;
    if (first_frame) {
        waiting_ = false;
        return true;
    }
    ++skipped_;
    return false;
}

bool resume_at_next_frame(std::uint8_t address, std::span<const std::uint8_t> collected) {
    // Division drops an incomplete block: 80 bytes count as 2 frames.
    const int32_t frames = int32_t(collected.size() / 36);
    if (frames < 1)
        return false;
    const auto block = [&](int32_t i) { return collected.subspan(std::size_t(i) * 36, 36); };
    // The first frame is unlike every other (its flag); the last good one is
    // where the meter must have been.
    if (!reads_back(address, 0, block(0)) || !reads_back(address, frames - 1, block(frames - 1)))
        return false;
    // The read-backs left the address on an old frame, so it is set once more. Frames count from
    // 0: with 5 collected (0 to 4), the next is 5.
    return point_at(address, frames);
}

} // namespace tavlar::acquire
