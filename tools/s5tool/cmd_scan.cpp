// s5tool scan: walks the commutator tree on a port and prints the switching
// path of every meter found.
#include "meter_cli.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace s5tool {
namespace {

// The probes' gap time-out: the session's time-out rule, within 0.1..0.9 s.
float gap_of(const std::string& text) {
    // The general time-out rule refuses malformed text first; the narrower range is then applied
    // to the number. "0.05" and "1" are refused here, while both limits are accepted.
    const float seconds = tavlar::acquire::parse_timeout(text);
    if (seconds < 0.1f || seconds > 0.9f)
        throw tavlar::acquire::link_value_error("takes 0.1 to 0.9 seconds, not \"" + text + "\"");
    return seconds;
}

// gap stays empty unless --timeout is given, and it is passed on in that state, which leaves the
// default to the session.
struct scan_args {
    std::optional<float> gap;
    bool quiet = false;
    link_cli link;
};

void define(CLI::App& app, scan_args& a) {
    // The shared time-out option is left out because the command adds its own "--timeout" below,
    // with a narrower range; CLI11 refuses a second option of the same name.
    add_link_options(app, a.link, "9600", with_trace | without_timeout | without_speed);
    app.add_option_function<std::string>(
           "--timeout", [&a](const std::string& v) { a.gap = gap_of(v); },
           "gap time-out of the probes, 0.1 to 0.9 seconds (default 0.4)")
        ->check(strict([](const std::string& v) { gap_of(v); }, "SECONDS"));
    app.add_flag("--quiet", a.quiet, "no progress line");
}

// Starts the scan, lets drive run it to its end while the callback shows progress on stderr, and
// then prints the result from the session. Standard output carries only the count and the paths,
// so it can be piped.
int run(scan_args& a) {
    a.link.apply();
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    const bool tty = isatty(STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    const int status = drive(
        session, "scan", session.start_commutator_scan(a.gap), a.link, [&](const tavlar::acquire::job_report& r) {
            // The callback runs for each report and the interruption stays in force, so told keeps
            // the message to a single line. It appears even with --quiet.
            if (interrupted() && !told) {
                told = true;
                std::fputs(tty ? "\nstopping after the current probe\n" : "stopping after the current probe\n", stderr);
            }
            if (!a.quiet && tty) {
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // The carriage return redraws the same line, which works only on a terminal;
                // r.stage is shown as the number of meters found so far.
                std::fprintf(stderr, "\rscanning: %d found, %.0f s", r.stage, seconds);
            }
        });
    if (!a.quiet && tty)
        std::fputc('\n', stderr);
    const tavlar::acquire::scan_result& found = session.scan();
    // A scan stopped by the user is not treated as a failure: the paths found up to then are still
    // printed. Any other non-zero status ends the command without a result.
    if (status != 0 && !found.stopped)
        return status;
    // The exports give paths only; the count tells a meter at the port from an empty place.
    const size_t count = found.paths.size();
    std::printf("%zu meter%s found%s\n", count, count == 1 ? "" : "s", found.stopped ? " (scan stopped)" : "");
    for (const std::string& path : found.paths)
        std::printf("%s\n", path.empty() ? "(at the port)" : path.c_str());
    // The status depends on the count alone, so a stopped scan that found a meter gives 0, and a
    // complete scan that found none gives 1.
    return count > 0 ? 0 : 1;
}

const subcommand_registrar scan_command(cli_subcommand<scan_args>(
    "scan", "find the meters behind the commutators on a port", define, run,
    "Prints the number of meters found and the switching path of each, one a line\n"
    "(channels separated by \\). Ctrl-C stops the descent. Exit status 0 when a meter was found."));

} // namespace
} // namespace s5tool
