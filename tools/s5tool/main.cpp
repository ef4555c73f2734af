// s5tool: command-line front end of the device-link library.
#include "subcommand.h"

#include "base/whole_number.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace s5tool {
namespace {

std::vector<subcommand>& registry() {
    static std::vector<subcommand> list;
    return list;
}

const subcommand* find(const std::string& name) {
    for (const auto& c : registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

void print_commands(std::FILE* out) {
    std::fputs("usage: s5tool COMMAND [arguments]\n\nCommands:\n", out);
    for (const auto& c : registry())
        std::fprintf(out, "  %-10s %s\n", c.name.c_str(), c.summary.c_str());
    std::fputs("  help       show the arguments of a command: s5tool help COMMAND\n", out);
}

// A closed standard stream would hand its number to the next file opened, and
// the output meant for the terminal would land in that file. Each closed one
// is held by /dev/null opened read-only, so writing to it fails visibly.
void hold_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

// Output that did not reach standard output (a full disk, a closed stream)
// is an error, not a success.
int checked_stdout(const std::string& name, int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "s5tool %s: cannot write to standard output: %s\n", name.c_str(),
                     std::strerror(errno));
        return status == 0 ? 1 : status;
    }
    return status;
}

} // namespace

void register_subcommand(subcommand cmd) { registry().push_back(std::move(cmd)); }
const std::vector<subcommand>& subcommands() { return registry(); }

long whole_number(const std::string& text, long min, long max, const std::string& message) {
    if (const auto value = tavlar::whole_number_in(text, min, max))
        return *value;
    throw usage_error(message);
}

} // namespace s5tool

int main(int argc, char** argv) {
    using namespace s5tool;
    hold_closed_standard_streams();
    if (argc < 2) {
        print_commands(stderr);
        return 2;
    }
    const std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "help" || name == "--help" || name == "-h") {
        if (!args.empty()) {
            if (const subcommand* c = find(args[0])) {
                std::fputs(c->help().c_str(), stdout);
                return checked_stdout(name, 0);
            }
        }
        print_commands(stdout);
        return checked_stdout(name, 0);
    }
    const subcommand* cmd = find(name);
    if (!cmd) {
        std::fprintf(stderr, "s5tool: unknown command \"%s\"\n\n", name.c_str());
        print_commands(stderr);
        return 2;
    }
    try {
        return checked_stdout(name, cmd->run(args));
    } catch (const usage_error& e) {
        std::fprintf(stderr, "s5tool %s: %s\n%s", name.c_str(), e.what(),
                     (e.help.empty() ? cmd->help() : e.help).c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s5tool %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
