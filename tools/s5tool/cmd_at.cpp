// s5tool at: sends one text command to a modem and prints what came back.
#include "line_options.h"
#include "port_problem.h"
#include "subcommand.h"
#include "surelcom.h"

#include <cstdio>
#include <cstring>

namespace s5tool {
namespace {

// The library refuses longer modem commands.
constexpr size_t kMaxCommand = 80;

// Control characters shown as escapes so the echo and line ends stay visible.
std::string visible(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += char(c);
    }
    return out;
}

int run_at(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    const line_options line = take_line_options(args, "9600");
    const bool raw = take_flag(args, "raw");
    if (args.size() != 1)
        throw usage_error("give exactly one command, e.g. s5tool at \"ATZ\"");
    const std::string& command = args.front();
    if (command.size() > kMaxCommand)
        throw usage_error("a command has at most 80 characters");

    apply_line_options(line);
    uint8_t buffer[256];
    buffer[0] = static_cast<uint8_t>(command.size());
    std::memcpy(buffer + 1, command.data(), command.size());
    uint8_t answer[256] = {};
    uint8_t ok = 0;
    s5_modem_openport();
    s5_modem_send_atcommand(buffer, answer, sizeof answer, &ok);
    s5_modem_closeport();
    if (!ok) {
        if (const std::string problem = tavlar::acquire::port_problem("COM" + std::to_string(line.port_index + 1)); !problem.empty())
            std::fprintf(stderr, "s5tool at: %s\n", problem.c_str());
        else
            std::fprintf(stderr, "s5tool at: the command could not be sent\n");
        return 1;
    }
    const std::string text(reinterpret_cast<const char*>(answer + 1), answer[0]);
    if (text.empty()) {
        std::fprintf(stderr, "s5tool at: no answer within 3 s\n");
        return 1;
    }
    if (raw)
        std::fwrite(text.data(), 1, text.size(), stdout);
    else
        std::printf("%s\n", visible(text).c_str());
    return 0;
}

const subcommand_registrar at_command({
    "at",
    "send one command to a modem and print its answer",
    "at [--port COM1..COM6] [--device PATH] [--speed BPS] [--trace FILE] [--raw] \"COMMAND\"\n" +
        line_options_usage(true) +
        "  --raw           print the answer bytes as they came (default: \\r and \\n shown as escapes)\n"
        "The command (at most 80 characters) is sent with a carriage return; the answer is\n"
        "everything the modem sent back within 3 s (echo, result code, line ends).\n"
        "Exit status 0 when the modem answered.",
    run_at,
});

} // namespace
} // namespace s5tool
