// What s5tool's meter commands share: one definition of the link options
// (CLI11 over the session's parser, so a value the viewer refuses is refused
// here too), the help printed from those definitions, and one loop that
// drives the session and prints its outcome.
#pragma once

#include "acquisition_session.h"
#include "subcommand.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace s5tool {

// Options beyond port, device, speed, time-out and language.
enum link_extra : unsigned {
    with_address = 1,       // --address N (RS-485)
    with_carrier_entry = 2, // --carrier-entry K
    with_trace = 4,         // --trace FILE
    without_timeout = 8,    // no --timeout (the command has its own)
    without_speed = 16,     // no --speed
    without_port = 32,      // no --port (the command's arguments name it)
    with_retries = 64,      // --retries R (RS-485 bad frames)
};

struct link_cli {
    tavlar::acquire::link_target target;
    std::string lang = "en";
    std::string trace;

    tavlar::language language() const { return lang == "ru" ? tavlar::language::russian : tavlar::language::english; }
    // The text of the language: Russian or English.
    const char* text(const char* russian, const char* english) const { return lang == "ru" ? russian : english; }
    // Hands the language (and the trace file, when given) to the library.
    void apply() const;
};

// Adds the link options to app; default_speed is the bit rate without --speed.
void add_link_options(CLI::App& app, link_cli& link, const std::string& default_speed, unsigned extras = 0);

// A CLI11 validator over one of the session's parsers.
CLI::Validator strict(std::function<void(const std::string&)> parse, std::string description);

// Starts an operation (start returns what the session's start_* returned)
// and polls it until it ends; on_progress sees every report while it runs.
// A failure prints "s5tool NAME: " and the session's error text to standard
// error; a success message is printed (to standard output) only with
// print_success. The exit status: 0 when the operation succeeded.
int drive(tavlar::acquire::acquisition_session& session, const std::string& name, bool started,
          const link_cli& link, const std::function<void(const tavlar::acquire::job_report&)>& on_progress = {},
          bool print_success = true);

// Ctrl-C cancels the running operation at its next step: installed by drive.
bool interrupted();

} // namespace s5tool
