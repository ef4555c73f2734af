// s5sim: a meter (and, per mode, other devices) on a pseudo-terminal.
#include "line.h"
#include "pty.h"
#include "registry.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A self-pipe: on_stop_signal writes to end 1, and end 0 goes to the line, so a signal turns into
// readable input.
int g_stop_pipe[2] = {-1, -1};

// Only write() is called here because it is async-signal-safe. A failed write on a full pipe loses
// nothing, as stop bytes are already waiting.
void on_stop_signal(int) {
    const char c = 1;
    [[maybe_unused]] auto r = ::write(g_stop_pipe[1], &c, 1);
}

} // namespace

int main(int argc, char** argv) {
    s5sim::options opts;
    try {
        opts = s5sim::parse_command_line(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s5sim: %s\n\n%s", e.what(), s5sim::usage_text().c_str());
        return 2;
    }
    if (opts.flag("help")) {
        std::fputs(s5sim::usage_text().c_str(), stdout);
        return 0;
    }
    const s5sim::mode_spec* mode = s5sim::find_mode(opts.get("mode", "meter"));
    if (!mode) {
        std::fprintf(stderr, "s5sim: unknown mode \"%s\"\n\n%s", opts.get("mode").c_str(),
                     s5sim::usage_text().c_str());
        return 2;
    }
    // The pipe must exist before the handlers are installed, or an early signal would write to
    // descriptor -1. O_NONBLOCK keeps the handler from hanging.
    if (pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
    // Paced writes sleep until exact instants; the default timer slack would add ~50 us a byte.
    prctl(PR_SET_TIMERSLACK, 1UL);
    try {
        s5sim::pseudo_terminal pty;
        std::printf("%s\n", pty.device_path().c_str());
        // Without the flush, a program reading the path through a pipe would wait, since stdout is
        // then block-buffered.
        std::fflush(stdout);
        s5sim::sim_line line(pty.master_fd(), g_stop_pipe[0], opts.flag("pace"));
        return mode->run(line, opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s5sim: %s\n", e.what());
        return 1;
    }
}
