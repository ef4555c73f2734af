// Current-values exchange (tdownload_curvals_thread): a short parameter
// message read at 2400 bit/s byte by byte, each byte echoed.
#include "com.h"
#include "export_guard.h"
#include "curvals_decode.h"
#include "session.h"
#include "surelcom.h"

#include <vector>

namespace surel {
namespace {

inline constexpr uint8_t kCurvalsRequest = 17;
inline constexpr uint8_t kCurvalsReady = 232;
inline constexpr uint32_t kCurvalsSpeed = 2400;

struct tdownload_curvals_thread {
    uint8_t slot;

    // Each way out ends the session once, through end_failure or end_success. The link status is
    // set before each stage, and the failure code tells which stage broke off.
    void run() const {
        const auto& env = *session::slot_at(slot).environment;
        // A failed open shows up only at the first write below, and so ends as link_no_answer.
        com::open_link_port(kCurvalsSpeed, com::timeout_factor());
        set_link_status(link_requesting);
        if (!com::write_byte(kCurvalsRequest))
            return session::end_failure(link_no_answer);
        uint8_t reply = 0;
        if (!com::read_byte(reply))
            return session::end_failure(link_no_answer);
        if (reply != kCurvalsReady)
            return session::end_failure(link_connection_error);
        set_link_status(link_setting_speed);
        if (!com::write_byte(env.parameter_byte))
            return session::end_failure(link_speed_error);

        auto& data = session::slot_at(slot).data;
        // Sized in full before reading, so each index below is valid; bytes after a short message
        // stay zero.
        data.assign(curvals::kBufferSize, 0);
        set_link_status(link_downloading);
        // A provisional limit until the first byte arrives. That byte is the message length and
        // counts itself: 5 means four more bytes are read, while 0 or 1 ends the loop with success
        // after the first.
        size_t length = curvals::kBufferSize;
        for (size_t i = 0; i < length; ++i) {
            set_processed(0);
            // Tested before each byte, so a break request waits for at most one read and one echo.
            if (session::run_break_if_requested())
                return session::end_failure();
            uint8_t b = 0;
            if (!com::read_byte(b))
                return session::end_failure(link_receive_error);
            data[i] = b;
            if (i == 0 && b > curvals::kBufferSize) {
                // A length the buffer cannot hold is no message of this meter;
                // stop before echoing so the meter gives up too.
                return session::end_failure(link_receive_error);
            }
            // The echo goes out for the last byte too, and the message counts as received only if
            // that write succeeds.
            if (!com::write_byte(b))
                return session::end_failure(link_receive_error);
            if (i == 0)
                length = b;
        }
        session::end_success();
    }
};

} // namespace
} // namespace surel

using namespace surel;

// A non-zero code from the prologue goes straight to the caller, and out_slot is then left
// unwritten. On success it is set before the worker starts.
extern "C" SUREL_API int32_t s5_download_curvals(uint8_t device_type, uint8_t* out_slot) {
    return surel::guarded("s5_download_curvals", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        uint8_t slot = 0;
        session::line_claim line;
        const int32_t code = session::start_prologue(device_type, session::slot_kind::current_values,
                                                     session::rules::download_curvals, slot, line);
        if (code != 0)
            return code;
        *out_slot = slot;
        // The worker holds its own copy of the slot number, and the line claim moves along with it
        // because this call returns while the exchange is still running.
        session::start_worker(slot, std::move(line), [worker = tdownload_curvals_thread{slot}] { worker.run(); });
        return 0;
    });
}
