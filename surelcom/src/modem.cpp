#include "modem.h"
#include "export_guard.h"

#include "com.h"
#include "messages.h"
#include "status.h"
#include "surelcom.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// The port belongs to a running exchange (download, scan) until it finishes.
bool exchange_running() { return surel::status().finished.load(std::memory_order_acquire) == 0; }
} // namespace

using namespace surel;

extern "C" SUREL_API void s5_modem_openport(void) {
    surel::guarded_void("s5_modem_openport", [&] {
        if (!exchange_running())
            com::open_modem_port();
    });
}

extern "C" SUREL_API void s5_modem_closeport(void) {
    surel::guarded_void("s5_modem_closeport", [&] {
        if (!exchange_running())
            com::close_port();
    });
}

extern "C" SUREL_API void s5_modem_send_atcommand(const uint8_t* command, uint8_t* answer, int32_t answer_size,
                                                  uint8_t* ok) {
    surel::guarded_void("s5_modem_send_atcommand", [&] {
        uint8_t ok_value = 0;
        uint8_t* const sent = ok ? ok : &ok_value;
        *sent = 0;
        if (!command || exchange_running())
            return;
        std::string line = get_length_prefixed(command);
        if (line.size() > modem::kMaxCommand)
            return;
        line += '\r';
        if (!com::write_block(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size()))) {
            com::close_port();
            return;
        }
        uint8_t received[modem::kMaxAnswer];
        uint8_t count = modem::kMaxAnswer;
        com::read_upto(received, count);
        // The answer is bytes as they came (echo, result codes, line ends), not cut
        // as text; a caller that states a smaller buffer gets only what fits.
        size_t kept = count;
        if (answer_size > 0 && static_cast<size_t>(answer_size) <= modem::kMaxAnswer)
            kept = std::min(kept, static_cast<size_t>(answer_size) - 1);
        if (answer) {
            answer[0] = static_cast<uint8_t>(kept);
            std::memcpy(answer + 1, received, kept);
        }
        *sent = 1;
    }, [&] {
        if (ok)
            *ok = 0;
    });
}
