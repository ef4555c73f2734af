// Frame exchange on a direct line (texchange_netkadr_thread) and the copy of
// its answer.
#include "com.h"
#include "export_guard.h"
#include "netkadr_frame.h"
#include "session.h"
#include "sum255.h"
#include "surelcom.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace surel {
namespace {

namespace nk = netkadr;

// The worker of one frame exchange: wake, speed switch, frame out, reply in.
struct texchange_netkadr_thread {
    uint8_t slot;
    // Held by value, so the worker's copy carries the whole request and the caller's payload
    // buffer may go away once the export returns.
    std::array<uint8_t, nk::kMaxRequestFrame> frame{};
    int frame_length = 0;

    // Every path ends in exactly one end_failure or end_success; a new early return must keep to
    // that, or the exchange would never be marked as finished. The steps build on each other: the
    // meter must be awake before the speed is switched, and the request goes out at the new speed.
    void run() const {
        const auto& env = *session::slot_at(slot).environment;
        switch (session::wake_device()) {
        case session::wake_reply::ready:
        case session::wake_reply::no_flash: break; // a meter without flash still carries frames
        case session::wake_reply::no_reply: return session::end_failure(link_no_answer);
        default: return session::end_failure(link_connection_error);
        }
        if (!com::switch_link_speed(env.device_speed_codes))
            return session::end_failure();
        if (!com::write_block(frame.data(), frame_length))
            return session::end_failure(link_connection_error);
        uint8_t head[nk::kReplyHeader];
        if (!com::read_block(head, nk::kReplyHeader))
            return session::end_failure(link_connection_error);
        // The second header byte gives the payload length m, and the whole frame has m + 4 bytes.
        // For m = 10 the buffer holds 14 bytes, and 11 more are read after the header. The largest
        // m, 255, needs 259 bytes.
        const int m = head[1];
        std::vector<uint8_t> reply(static_cast<size_t>(m) + 4, 255);
        std::memcpy(reply.data(), head, nk::kReplyHeader);
        if (!com::read_block(reply.data() + nk::kReplyHeader, m + 1))
            return session::end_failure(link_connection_error);
        if (!sum255_ok(reply.data(), reply.size())) {
            // The slot keeps a frame of 255s, which s5_get_netotvet refuses.
            std::fill(reply.begin(), reply.end(), 255);
            session::slot_at(slot).data = std::move(reply);
            return session::end_failure(link_connection_error);
        }
        // The reply is stored before success is declared, so whoever sees the exchange finished
        // finds the data in place.
        session::slot_at(slot).data = std::move(reply);
        session::end_success();
    }
};

} // namespace
} // namespace surel

using namespace surel;

extern "C" {

// A return of 0 means that a slot was assigned, not that the meter answered; the outcome comes
// later through the slot. Any other code comes from start_prologue, and out_slot is then left
// unwritten.
SUREL_API int32_t s5_exchange_netkadr(uint8_t device_type, uint8_t* out_slot, const uint8_t* payload, int32_t,
                                      uint8_t payload_length) {
    return surel::guarded("s5_exchange_netkadr", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        uint8_t slot = 0;
        session::line_claim line;
        const int32_t code = session::start_prologue(device_type, session::slot_kind::reply,
                                                     session::rules::exchange_netkadr, slot, line);
        if (code != 0)
            return code;
        *out_slot = slot;
        if (!netkadr::payload_fits(payload_length)) {
            // Nothing to send: the exchange ends at once as a failure, link status untouched.
            session::end_failure(false);
            return 0;
        }
        texchange_netkadr_thread worker{slot};
        worker.frame_length = netkadr::build_request_frame(payload, payload_length, worker.frame.data());
        // The claim moves along with the work, so returning from here does not release the line
        // while the worker still needs it. The lambda copies the worker, because the local one
        // ends with this call.
        session::start_worker(slot, std::move(line), [worker] { worker.run(); });
        return 0;
    });
}

// Returns 1 only when the slot holds a usable reply. On 0 is_answer is 0 and answer_length keeps
// its old value. The unnamed parameter is not consulted, so answer must have room for the full
// payload.
SUREL_API uint8_t s5_get_netotvet(uint8_t slot, uint8_t* answer, int32_t, uint8_t* answer_length,
                                  uint8_t* is_answer) {
    return surel::guarded("s5_get_netotvet", uint8_t(0), [&]() -> uint8_t {
        *is_answer = 0;
        const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::reply);
        if (!s || !s->has_data())
            return 0;
        const netkadr::Answer a = netkadr::read_answer(s->data.data(), s->data.size());
        if (!a.present)
            return 0;
        *is_answer = a.is_answer ? 1 : 0;
        // An empty payload is still a success: answer is not touched and the length is reported as
        // 0.
        if (a.length > 0)
            std::memcpy(answer, a.bytes, a.length);
        *answer_length = a.length;
        return 1;
    });
}

} // extern "C"
