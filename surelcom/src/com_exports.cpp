// Exports of the serial layer: port selection, time-out factor, a caller-held
// open port, and the line trace.
#include "com.h"
#include "surelcom.h"

using namespace surel;

extern "C" {

SUREL_API void s5_set_port(uint8_t port, int32_t speed_key) { com::set_port(port, speed_key); }
SUREL_API void s5_timeout(float factor) { com::set_timeout_factor(factor); }
SUREL_API void s5_com_open(void) { com::open_link_port(com::current_speed_bits(), com::timeout_factor()); }
SUREL_API void s5_com_close(void) { com::close_port(); }
SUREL_API void s5_set_trace_file(const char* path) { com::set_trace_file(path ? path : ""); }

} // extern "C"
