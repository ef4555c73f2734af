/*
 * Packs a payload into a request frame and locates the answer within a reply frame, keeping no
 * state between calls.
 */
#include "netkadr_frame.h"

#include "sum255.h"

#include <algorithm>
#include <cstring>

namespace surel::netkadr {

int build_request_frame(const uint8_t* payload, int n, uint8_t* out) {
    out[0] = kFrameStart;
    out[1] = static_cast<uint8_t>(n);
    out[2] = 0;
    std::memcpy(out + 3, payload, static_cast<size_t>(n));
    out[n + 3] = sum255_check_byte(out, static_cast<size_t>(n) + 3);
    return n + 4;
}

Answer read_answer(const uint8_t* frame, size_t n) {
    Answer answer;
    if (n < 2 || (frame[0] != kFrameStart && frame[0] != kFrameNoAnswer))
        return answer;
    answer.present = true;
    answer.is_answer = frame[0] == kFrameStart;
    const size_t stored = n > kReplyHeader ? n - kReplyHeader : 0;
    // The length stated in the frame is capped by the bytes at hand: n = 6 with frame[1] = 10
    // gives 3.
    answer.length = static_cast<uint8_t>(std::min<size_t>(frame[1], stored));
    // Points into the caller's frame, which must outlive the Answer.
    answer.bytes = frame + kReplyHeader;
    return answer;
}

} // namespace surel::netkadr
