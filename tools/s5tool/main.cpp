// s5tool: command-line front end of the device-link library.
#include "subcommand.h"

#include <cstdio>
#include <exception>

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

} // namespace

void register_subcommand(subcommand cmd) { registry().push_back(std::move(cmd)); }
const std::vector<subcommand>& subcommands() { return registry(); }

bool take_option(std::vector<std::string>& args, const std::string& name, std::string& value) {
    // A one-letter name is also accepted with one dash ("-o FILE").
    const std::string flag = "--" + name;
    const std::string short_flag = name.size() == 1 ? "-" + name : flag;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag || args[i] == short_flag) {
            if (i + 1 >= args.size())
                throw usage_error(flag + " needs a value");
            value = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            return true;
        }
        if (args[i].rfind(flag + "=", 0) == 0) {
            value = args[i].substr(flag.size() + 1);
            args.erase(args.begin() + long(i));
            return true;
        }
    }
    return false;
}

bool take_flag(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--" + name) {
            args.erase(args.begin() + long(i));
            return true;
        }
    }
    return false;
}

} // namespace s5tool

int main(int argc, char** argv) {
    using namespace s5tool;
    if (argc < 2) {
        print_commands(stderr);
        return 2;
    }
    const std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (name == "help" || name == "--help" || name == "-h") {
        if (!args.empty()) {
            if (const subcommand* c = find(args[0])) {
                std::printf("usage: s5tool %s\n", c->usage.c_str());
                return 0;
            }
        }
        print_commands(stdout);
        return 0;
    }
    const subcommand* cmd = find(name);
    if (!cmd) {
        std::fprintf(stderr, "s5tool: unknown command \"%s\"\n\n", name.c_str());
        print_commands(stderr);
        return 2;
    }
    try {
        return cmd->run(args);
    } catch (const usage_error& e) {
        std::fprintf(stderr, "s5tool %s: %s\nusage: s5tool %s\n", name.c_str(), e.what(), cmd->usage.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s5tool %s: %s\n", name.c_str(), e.what());
        return 1;
    }
}
