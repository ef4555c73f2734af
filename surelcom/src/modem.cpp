// Modem commands. Each export takes the line for its own call only: while
// another exchange holds it (a download, a scan) they do nothing.
#include "modem.h"
#include "export_guard.h"

#include "com.h"
#include "messages.h"
#include "session.h"
#include "surelcom.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace surel;

extern "C" SUREL_API void s5_modem_openport(void) {
    surel::guarded_void("s5_modem_openport", [&] {
        if (const auto line = session::line_claim::take())
            com::open_modem_port();
    });
}

extern "C" SUREL_API void s5_modem_closeport(void) {
    surel::guarded_void("s5_modem_closeport", [&] {
        if (const auto line = session::line_claim::take())
            com::close_port();
    });
}

extern "C" SUREL_API void s5_modem_send_atcommand(const uint8_t* command, uint8_t* answer, int32_t answer_size,
                                                  uint8_t* ok) {
    surel::guarded_void("s5_modem_send_atcommand", [&] {
        uint8_t ok_value = 0;
        uint8_t* const sent = ok ? ok : &ok_value;
        *sent = 0;
        const auto claim = session::line_claim::take();
        if (!command || !claim)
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
