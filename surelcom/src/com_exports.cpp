// Exports of the serial layer: port selection, time-out factor, a caller-held
// open port, and the line trace.
#include "com.h"
#include "messages.h"
#include "surelcom.h"

using namespace surel;

extern "C" {

SUREL_API void s5_set_port(uint8_t port, int32_t speed_key) { com::set_port(port, speed_key); }
SUREL_API void s5_timeout(float factor) { com::set_timeout_factor(factor); }
SUREL_API void s5_com_open(void) { com::open_link_port(com::current_speed_bits(), com::timeout_factor()); }
SUREL_API void s5_com_close(void) { com::close_port(); }
SUREL_API void s5_set_trace_file(const char* path) { com::set_trace_file(path ? path : ""); }

namespace {
std::string port_name_of(uint8_t port) { return "COM" + std::to_string(port <= 5 ? port + 1 : 1); }
} // namespace

SUREL_API void s5_map_port_device(uint8_t port, const char* path) {
    com::map_port_device(port_name_of(port), path ? path : "");
}
SUREL_API void s5_port_device(uint8_t port, uint8_t* path) {
    if (path)
        put_length_prefixed(path, com::device_path(port_name_of(port)));
}

} // extern "C"
