/*
 * Declares the shared link options on a CLI11 command and runs an acquisition job to its end.
 * Parsing fills link.target through callbacks; the command gives that target to a session, starts
 * a job and passes the session to drive. drive polls until the job is no longer running, then
 * turns the outcome into text and an exit status. SIGINT only sets a flag, which drive reads
 * between polls.
 */
#include "meter_cli.h"

#include "surelcom.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace s5tool {
namespace {

using namespace tavlar::acquire;

// A signal handler may do little more than set such a flag. It is never reset, so a later drive in
// the same process would cancel on its first pass.
volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) { g_interrupted = 1; }

} // namespace

bool interrupted() { return g_interrupted != 0; }

// Wraps a parser as a CLI11 check, where an empty string means accepted and any other text is the
// error shown. The parsed value is dropped here; the option's callback parses the text again to
// store it.
CLI::Validator strict(std::function<void(const std::string&)> parse, std::string description) {
    return CLI::Validator(
        [parse](std::string& value) {
            try {
                parse(value);
                return std::string();
            } catch (const link_value_error& e) {
                return std::string(e.what());
            }
        },
        std::move(description));
}

void link_cli::apply() const {
    s5_change_language(lang == "ru" ? 0 : 1);
    if (!trace.empty())
        s5_set_trace_file(trace.c_str());
}

// The callbacks keep a reference to link, so it must stay alive and in place until parsing is
// done. In extras the without_ bits remove options that are otherwise offered, and the with_ bits
// add ones that are not.
void add_link_options(CLI::App& app, link_cli& link, const std::string& default_speed, unsigned extras) {
    // Set before parsing, so the default holds when --speed is absent or not offered.
    link.target.speed_index = parse_speed(default_speed);
    if (!(extras & without_timeout))
        link.target.timeout = 2.0f;
    if (!(extras & without_port))
        app.add_option_function<std::string>(
           "--port", [&link](const std::string& v) { link.target.port_index = parse_port(v); },
           "serial port COM1..COM6 (default COM1)")
        ->check(strict([](const std::string& v) { parse_port(v); }, "COM1..COM6"));
    app.add_option_function<std::string>(
           "--device", [&link](const std::string& v) { link.target.device = parse_device(v); },
           "use this device for the port (instead of COMn= in surelcom.ini)")
        ->check(strict([](const std::string& v) { parse_device(v); }, "PATH"));
    if (!(extras & without_speed))
        app.add_option_function<std::string>(
               "--speed", [&link](const std::string& v) { link.target.speed_index = parse_speed(v); },
               "link speed in bit/s (default " + default_speed + ")")
            ->check(strict([](const std::string& v) { parse_speed(v); }, "BPS"));
    if (!(extras & without_timeout))
        app.add_option_function<std::string>(
               "--timeout", [&link](const std::string& v) { link.target.timeout = parse_timeout(v); },
               "time-out factor in seconds, above 0 (default 2.0)")
            ->check(strict([](const std::string& v) { parse_timeout(v); }, "SECONDS"));
    if (extras & with_address)
        app.add_option_function<std::string>(
               "--address",
               [&link](const std::string& v) {
                   // Address 0 is a valid value, so the choice of the network is recorded in a
                   // flag of its own.
                   link.target.net_address = parse_address(v);
                   link.target.network = true;
               },
               "the meter at network address N on RS-485 (0..99, 0 = any), raw Modbus")
            ->check(strict([](const std::string& v) { parse_address(v); }, "N"));
    if (extras & with_retries)
        app.add_option_function<std::string>(
               "--retries", [&link](const std::string& v) { link.target.retries = parse_retries(v); },
               "RS-485: try a bad frame again, at most R times in a row (0..99, default 0)")
            ->check(strict([](const std::string& v) { parse_retries(v); }, "R"));
    if (extras & with_carrier_entry)
        app.add_option_function<std::string>(
               "--carrier-entry", [&link](const std::string& v) { link.target.carrier_entry = parse_carrier_entry(v); },
               "the archive carrier serves its stored archive K (0..255) first")
            ->check(strict([](const std::string& v) { parse_carrier_entry(v); }, "K"));
    if (extras & with_trace)
        app.add_option("--trace", link.trace, "write every byte on the line to FILE")
            ->check(strict([](const std::string& v) { parse_device(v); }, "FILE"));
    app.add_option("--lang", link.lang, "language of the texts (default en)")->check(CLI::IsMember({"en", "ru"}));
}

// Returns 0 only for a job that succeeded; a cancel, a failure and a job that never started give
// 1.
int drive(acquisition_session& session, const std::string& name, bool started, const link_cli& link,
          const std::function<void(const job_report&)>& on_progress, bool print_success) {
    const tavlar::builtin_texts texts(link.language());
    job_report r;
    if (started) {
        std::signal(SIGINT, on_interrupt);
        r = session.poll();
        // A cancel does not leave the loop: polling goes on until the session reports another
        // phase, so the job can finish its stop. The pause means a Ctrl-C is noticed about 50 ms
        // later at most, plus the time of a poll. on_progress does not get the final report.
        while (r.phase == job_phase::running) {
            if (g_interrupted)
                session.cancel();
            if (on_progress)
                on_progress(r);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            r = session.poll();
        }
        // Restores the default action, not the handler that was set before; a caller with its own
        // SIGINT handler has to install it again.
        std::signal(SIGINT, SIG_DFL);
    }
    if (r.phase == job_phase::succeeded) {
        if (r.message && print_success)
            std::printf("%s\n", r.message->first_box(texts).c_str());
        return 0;
    }
    if (r.phase == job_phase::cancelled) {
        // A cancel that leaves the meter in a state to act on says so (an erase stopped).
        if (r.message)
            std::fprintf(stderr, "s5tool %s: %s\n", name.c_str(), r.message->first_box(texts).c_str());
        return 1;
    }
    // Also reached when the start failed, since the reason is kept in the session and not in the
    // report.
    if (const auto& e = session.error()) {
        std::string text = e->text(texts, link.language());
        // The follow-up is a second message, added on a new line only when it is marked as
        // separate and the error is not about the port.
        if (!e->port && e->message && e->message->follow_up && e->message->follow_up_separate)
            text += "\n" + texts.text(*e->message->follow_up);
        std::erase(text, '\r'); // the boxes' line breaks are CR LF
        std::fprintf(stderr, "s5tool %s: %s\n", name.c_str(), text.c_str());
    }
    return 1;
}

} // namespace s5tool
