// s5tool's subcommands. Each lives in its own file and registers itself:
//
//     static const s5tool::subcommand_registrar reg({"decode", "decode an archive file",
//         "decode FILE [--json]", [](const std::vector<std::string>& args) { ...; return 0; }});
//
// main() picks the subcommand by its name (the first argument) and hands it
// the remaining arguments; the exit status is what run returns. The meter
// commands define their options once with CLI11 (meter_cli.h), which also
// prints their help.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace s5tool {

struct subcommand {
    std::string name;
    std::string summary; // one line for the command list
    std::string usage;   // arguments and options, shown by "s5tool help NAME"
    std::function<int(const std::vector<std::string>& args)> run;
    std::function<std::string()> help = {}; // when set, the help text instead of the usage line
};

// Adds a subcommand.
void register_subcommand(subcommand cmd);
// All subcommands in registration order.
const std::vector<subcommand>& subcommands();

struct subcommand_registrar {
    explicit subcommand_registrar(subcommand cmd) { register_subcommand(std::move(cmd)); }
};

// Thrown by a subcommand for a command-line mistake; main prints it with the usage.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Pulls "--name VALUE" or "--name=VALUE" out of args; nullopt-like empty when absent.
bool take_option(std::vector<std::string>& args, const std::string& name, std::string& value);
// Pulls a bare flag "--name" out of args.
bool take_flag(std::vector<std::string>& args, const std::string& name);

} // namespace s5tool
