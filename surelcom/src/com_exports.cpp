// Exports of the serial layer: port selection, time-out factor, a caller-held
// open port, and the line trace.
#include "com.h"
#include "export_guard.h"
#include "messages.h"
#include "session.h"
#include "surelcom.h"

#include <algorithm>

using namespace surel;

extern "C" {

// A key missing from the speed table still changes the port but keeps the old speed: key 48
// selects 2400 bit/s, key 50 selects nothing.
SUREL_API void s5_set_port(uint8_t port, int32_t speed_key) { com::set_port(port, speed_key); }
SUREL_API void s5_timeout(float factor) { com::set_timeout_factor(factor); }
// The port belongs to the exchange holding the line: while one runs, these do nothing.
SUREL_API void s5_com_open(void) {
    surel::guarded_void("s5_com_open", [&] {
        // The claim lasts only for this if statement, while the port it opened stays open after
        // the call returns.
        if (const auto line = session::line_claim::take())
            com::open_link_port(com::current_speed_bits(), com::timeout_factor());
    });
}
SUREL_API void s5_com_close(void) {
    surel::guarded_void("s5_com_close", [&] {
        if (const auto line = session::line_claim::take())
            com::close_port();
    });
}
SUREL_API void s5_set_trace_file(const char* path) {
    surel::guarded_void("s5_set_trace_file", [&] {
        // Null counts as empty, so it goes back to the ini setting; a trace already running is
        // kept until the next open.
        com::set_trace_file(path ? path : "");
    });
}

SUREL_API uint8_t s5_trace_complete(void) { return com::trace_complete() ? 1 : 0; }

// A null buffer or a size of zero or less skips the path and still returns the state. Sizes above
// 255 are cut: 1000 is passed on as 255, 40 stays 40.
SUREL_API uint8_t s5_port_state(uint8_t* device, int32_t device_max) {
    return surel::guarded("s5_port_state", uint8_t(S5_PORT_FAILED), [&]() -> uint8_t {
        if (device && device_max > 0)
            put_length_prefixed(device, com::last_open_device(), std::size_t(std::min(device_max, 255)));
        return uint8_t(com::last_open_result());
    });
}

namespace {
// Port 0 gives "COM1" and 5 gives "COM6"; 6 and above fall back to "COM1", so a mapping made for
// port 9 changes port 0 too.
std::string port_name_of(uint8_t port) { return "COM" + std::to_string(port <= 5 ? port + 1 : 1); }
} // namespace

SUREL_API void s5_map_port_device(uint8_t port, const char* path) {
    com::map_port_device(port_name_of(port), path ? path : "");
}
// Gives the path the port resolves to now, without opening it; s5_port_state gives the one last
// used.
SUREL_API void s5_port_device(uint8_t port, uint8_t* path) {
    if (path)
        put_length_prefixed(path, com::device_path(port_name_of(port)));
}

} // extern "C"
