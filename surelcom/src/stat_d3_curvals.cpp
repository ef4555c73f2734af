// Decoding exports of a current-values slot.
#include "curvals_decode.h"
#include "export_guard.h"
#include "host_message.h"
#include "session.h"
#include "surelcom.h"

#include <string>

using namespace surel;

extern "C" {

// The return value tells only whether the slot holds current values; *valid tells whether they
// decoded. With another kind of slot the call returns 0 before *valid is written.
SUREL_API uint8_t s5statd3_getcurvals(uint8_t slot, current_values* values, uint8_t* valid) {
    return surel::guarded("s5statd3_getcurvals", uint8_t(0), [&]() -> uint8_t {
        const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::current_values);
        if (!s)
            return 0;
        *valid = 0;
        // A short buffer is an undecoded answer, not a wrong slot: the call returns 1 with *valid
        // at 0, and the decoder never sees fewer than kBufferSize bytes.
        if (s->data.size() < curvals::kBufferSize)
            return 1;
        switch (curvals::decode(s->data.data(), s->data.size(), *values)) {
        case curvals::Decoded::Valid: *valid = 1; break;
        case curvals::Decoded::Foreign:
            // Another device answered: the text is "1" and the caption names the byte it sent.
            show_host_message("1", std::to_string(s->data[1]), S5_MSG_ERROR, S5_BTN_OK);
            break;
        case curvals::Decoded::Damaged: break;
        }
        return 1;
    });
}

SUREL_API uint8_t s5statd3_getserial(uint8_t slot, int32_t* serial, uint8_t* valid) {
    return surel::guarded("s5statd3_getserial", uint8_t(0), [&]() -> uint8_t {
        *serial = -1;
        // *serial is already -1 here, so a refused slot leaves -1 behind as well, while *valid
        // keeps its old content.
        const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::current_values);
        if (!s)
            return 0;
        // Stays false for a short buffer, which therefore reports serial -1 and *valid 0.
        bool ok = false;
        if (s->data.size() >= curvals::kBufferSize)
            *serial = curvals::serial(s->data.data(), s->data.size(), ok);
        *valid = ok ? 1 : 0;
        return 1;
    });
}

} // extern "C"
