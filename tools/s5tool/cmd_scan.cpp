// s5tool scan: walks the commutator tree on a port and prints the switching
// path of every meter found.
#include "lib_text.h"
#include "line_options.h"
#include "subcommand.h"
#include "surelcom.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace s5tool {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) { g_interrupted = 1; }

int run_scan(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    const line_options line = take_line_options(args);
    std::string timeout;
    if (take_option(args, "timeout", timeout)) {
        float seconds = 0;
        try {
            seconds = std::stof(timeout);
        } catch (const std::exception&) {
            seconds = 0;
        }
        if (!(seconds >= 0.1f && seconds <= 0.9f))
            throw usage_error("--timeout takes 0.1 to 0.9 seconds");
        s5commut_scantimeout(seconds);
    }
    const bool quiet = take_flag(args, "quiet");
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");

    apply_line_options(line);
    std::signal(SIGINT, on_interrupt);
    const auto start = std::chrono::steady_clock::now();
    s5commut_scan(line.port_index);
    const bool tty = isatty(STDERR_FILENO);
    bool break_sent = false;
    while (!s5_comwork_finished()) {
        if (g_interrupted && !break_sent) {
            s5_break_obmen();
            break_sent = true;
            std::fputs(tty ? "\nstopping after the current probe\n" : "stopping after the current probe\n", stderr);
        }
        if (!quiet && tty) {
            const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\rscanning: %d found, %.0f s", s5commut_scancount(), seconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!quiet && tty)
        std::fputc('\n', stderr);

    // The exports give paths only; the count tells a meter at the port from an empty place.
    const int count = s5commut_scancount();
    static commut_entry results[201];
    s5commut_scanres(results, 200);
    std::printf("%d meter%s found%s\n", count, count == 1 ? "" : "s", break_sent ? " (scan stopped)" : "");
    for (int i = 0; i < count; ++i) {
        const std::string path = text_of(results[i].path);
        std::printf("%s\n", path.empty() ? "(at the port)" : path.c_str());
    }
    return count > 0 ? 0 : 1;
}

const subcommand_registrar scan_command({
    "scan",
    "find the meters behind the commutators on a port",
    "scan [--port COM1..COM6] [--device PATH] [--timeout SECONDS] [--trace FILE] [--quiet]\n" +
        line_options_usage(false) +
        "  --timeout S     gap time-out of the probes, 0.1 to 0.9 (default 0.4)\n"
        "Prints the number of meters found and the switching path of each, one a line\n"
        "(channels separated by \\). Ctrl-C stops the descent. Exit status 0 when a meter was found.",
    run_scan,
});

} // namespace
} // namespace s5tool
