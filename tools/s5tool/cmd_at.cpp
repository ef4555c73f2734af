// s5tool at: sends one text command to a modem and prints what came back.
#include "meter_cli.h"

#include <cstdio>

namespace s5tool {
namespace {

// Control characters shown as escapes so the echo and line ends stay visible.
std::string visible(const std::string& bytes) {
    std::string out;
    // The unsigned type matters: with a signed char, bytes from 128 up would be negative, pass the
    // c < 32 test and be escaped. As it is, they go out unchanged.
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c == 127) {
            // An escape takes four characters and a terminator, as in "\x1b", so eight bytes are
            // enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

struct at_args {
    std::string command;
    bool raw = false;
    link_cli link;
};

void define(CLI::App& app, at_args& a) {
    app.add_option("command", a.command, "the command, at most 80 characters (e.g. ATZ)")
        ->required()
        ->check(CLI::Validator(
            [](std::string& v) {
                // A validator reports success with an empty string; any other text is the error. A
                // command exactly at the limit passes.
                return v.size() > tavlar::acquire::max_modem_command ? std::string("a command has at most 80 characters")
                                                                     : std::string();
            },
            "COMMAND"));
    app.add_flag("--raw", a.raw, "print the answer bytes as they came (default: \\r and \\n shown as escapes)");
    add_link_options(app, a.link, "9600", with_trace);
}

// Returns the status from drive if the exchange fails. A completed exchange can still have brought
// no bytes, which counts as failure 1 here, so status 0 means there was an answer to print.
int run(at_args& a) {
    a.link.apply();
    tavlar::acquire::acquisition_session session;
    session.set_target(a.link.target);
    if (const int status = drive(session, "at", session.start_modem_command(a.command), a.link); status != 0)
        return status;
    const std::string& text = session.modem_answer();
    if (text.empty()) {
        std::fprintf(stderr, "s5tool at: no answer within 3 s\n");
        return 1;
    }
    // Raw output is written by length, so zero bytes survive, and no line end is added. The
    // escaped form ends with a newline of its own.
    if (a.raw)
        std::fwrite(text.data(), 1, text.size(), stdout);
    else
        std::printf("%s\n", visible(text).c_str());
    return 0;
}

const subcommand_registrar at_command(cli_subcommand<at_args>(
    "at", "send one command to a modem and print its answer", define, run,
    "The command is sent with a carriage return; the answer is everything the modem\n"
    "sent back within 3 s (echo, result code, line ends).\n"
    "Exit status 0 when the modem answered."));

} // namespace
} // namespace s5tool
