// The "modem" mode: a telephone modem in command mode. It echoes what it
// receives and answers each command line (ended by a carriage return) with a
// result code: "OK" for the commands it knows, "ERROR" for others, "NO
// CARRIER" for a dial (no line is attached). ATE0 / ATE1 switch the echo;
// --silent makes it a modem that never answers.
#include "line.h"
#include "registry.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace s5sim {
namespace {

// True for a command line the modem knows: "AT" followed by basic commands
// (a letter or "&" letter, with an optional number) or S-register access.
bool known_command(const std::string& line) {
    if (line.size() < 2 || std::toupper(uint8_t(line[0])) != 'A' || std::toupper(uint8_t(line[1])) != 'T')
        return false;
    size_t i = 2;
    auto digits = [&] {
        while (i < line.size() && std::isdigit(uint8_t(line[i])))
            ++i;
    };
    while (i < line.size()) {
        const char c = char(std::toupper(uint8_t(line[i])));
        if (c == ' ') {
            ++i;
        } else if (c == 'S') {
            ++i;
            const size_t reg = i;
            digits();
            if (i == reg || i >= line.size())
                return false;
            if (line[i] == '?') {
                ++i;
            } else if (line[i] == '=') {
                ++i;
                digits();
            } else {
                return false;
            }
        } else if (c == '&' && i + 1 < line.size() && std::isalpha(uint8_t(line[i + 1]))) {
            i += 2;
            digits();
        } else if (std::string("EHILMQVXZO").find(c) != std::string::npos) {
            ++i;
            digits();
        } else {
            return false;
        }
    }
    return true;
}

bool is_dial(const std::string& line) {
    return line.size() >= 3 && std::toupper(uint8_t(line[0])) == 'A' && std::toupper(uint8_t(line[1])) == 'T' &&
           std::toupper(uint8_t(line[2])) == 'D';
}

int run_modem(sim_line& line, const options& opts) {
    const bool silent = opts.flag("silent");
    bool echo = true;
    std::string command;
    while (!line.stopping()) {
        uint8_t b = 0;
        if (!line.read_byte(b, 250) || silent)
            continue;
        if (echo)
            line.write_byte(b);
        if (b == '\n')
            continue;
        if (b != '\r') {
            if (command.size() < 256)
                command.push_back(char(b));
            continue;
        }
        std::string result;
        if (command.empty()) {
            command.clear();
            continue;
        } else if (is_dial(command)) {
            result = "NO CARRIER";
        } else if (known_command(command)) {
            const std::string upper = [&] {
                std::string u;
                for (char c : command)
                    u.push_back(char(std::toupper(uint8_t(c))));
                return u;
            }();
            if (upper.find("E0") != std::string::npos)
                echo = false;
            else if (upper.find("E1") != std::string::npos)
                echo = true;
            result = "OK";
        } else {
            result = "ERROR";
        }
        if (opts.flag("verbose"))
            std::fprintf(stderr, "s5sim: modem command \"%s\": %s\n", command.c_str(), result.c_str());
        const std::string reply = "\r\n" + result + "\r\n";
        line.write(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        command.clear();
    }
    return 0;
}

const mode_registrar modem_mode({"modem", "a telephone modem answering text commands", run_modem});

} // namespace
} // namespace s5sim
