// A signal that asks s5tool to stop (Ctrl-C, and where a command asks for it
// SIGTERM and SIGHUP) becomes a request the command polls, so the running job
// is cancelled at its next safe point and the command can say what state it
// leaves behind and remove its partial files.
#pragma once

#include <csignal>
#include <initializer_list>

namespace s5tool {

// From now on the signals only set the request.
void watch_interrupts(std::initializer_list<int> signals = {SIGINT});

// True once one of the watched signals arrived.
bool interrupt_requested();

} // namespace s5tool
