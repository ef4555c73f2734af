// Raw Modbus RTU exchange on an RS-485 line, synchronous in the caller's
// thread, and the copy of its reply.
#include "com.h"
#include "export_guard.h"
#include "session.h"
#include "surelcom.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace surel;

extern "C" {

SUREL_API int32_t s5_modbus_exchange(uint8_t device_type, uint8_t* out_slot, const uint8_t* request, int32_t,
                                     uint8_t request_length, uint8_t* reply_length, uint8_t own_port) {
    return surel::guarded("s5_modbus_exchange", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        uint8_t slot = 0;
        session::line_claim line; // held until the exchange ends below
        const int32_t code = session::start_prologue(device_type, session::slot_kind::reply,
                                                     session::rules::modbus_exchange, slot, line);
        if (code != 0)
            return code;
        *out_slot = slot;
        const bool owned = own_port != 0;
        if (owned)
            com::open_link_port(com::current_speed_bits(), com::timeout_factor());
        if (!com::write_block(request, request_length)) {
            *reply_length = 0;
            session::end_failure(link_connection_error, owned);
            return 0;
        }
        // Sized for the longest read the serial layer can deliver, so no announced
        // reply length can overrun it.
        std::array<uint8_t, 255> reply{};
        uint8_t received = *reply_length;
        com::read_upto(reply.data(), received);
        *reply_length = received;
        if (received == 0) {
            session::end_failure(owned);
            return 0;
        }
        session::slot_at(slot).data.assign(reply.begin(), reply.begin() + received);
        session::end_success(owned);
        return 0;
    });
}

SUREL_API uint8_t s5_modbus_get_netotvet(uint8_t slot, uint8_t* buffer, int32_t, uint8_t length) {
    return surel::guarded("s5_modbus_get_netotvet", uint8_t(0), [&]() -> uint8_t {
        const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::reply);
        if (!s || !s->has_data())
            return 0;
        const size_t n = std::min<size_t>(length, s->data.size());
        std::memcpy(buffer, s->data.data(), n);
        return 1;
    });
}

} // extern "C"
