// The meter's frame exchange on a direct line: request frames and the reply
// frame, as pure functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace surel::netkadr {

inline constexpr uint8_t kFrameStart = 34;    // request marker; in a reply: an answer follows
inline constexpr uint8_t kFrameNoAnswer = 51; // reply marker: the meter has nothing to deliver
inline constexpr int kMaxPayload = 32;
inline constexpr int kMaxRequestFrame = kMaxPayload + 4;
inline constexpr int kReplyHeader = 3; // marker, answer length, one byte not interpreted

// Whether a payload of n bytes can travel in one frame.
constexpr bool payload_fits(int n) { return n >= 1 && n <= kMaxPayload; }

// Writes the n + 4 byte request frame (34, n, 0, payload, check) into out.
// n must satisfy payload_fits. Returns the frame length.
int build_request_frame(const uint8_t* payload, int n, uint8_t* out);

// Answer carried by a stored reply frame.
struct Answer {
    bool present = false;   // the frame has a known marker (34 or 51)
    bool is_answer = false; // marker 34: the bytes are the meter's answer
    const uint8_t* bytes = nullptr;
    uint8_t length = 0;
};
// Reads the answer out of a reply frame of n bytes (marker, m, byte, m bytes, check).
// The answer never reaches past the n stored bytes.
Answer read_answer(const uint8_t* frame, size_t n);

} // namespace surel::netkadr
