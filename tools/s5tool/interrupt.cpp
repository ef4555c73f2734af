/*
 * Turns the watched signals into a flag that interrupt_requested reads; once set, it is never
 * cleared here.
 */
#include "interrupt.h"

namespace s5tool {
namespace {

volatile std::sig_atomic_t g_requested = 0;

void on_signal(int) { g_requested = 1; }

} // namespace

void watch_interrupts(std::initializer_list<int> signals) {
    for (const int s : signals)
        std::signal(s, on_signal);
}

bool interrupt_requested() { return g_requested != 0; }

} // namespace s5tool
