// s5tool's subcommands. Each lives in its own file and registers itself with
// its options defined once in CLI11:
//
//     static const s5tool::subcommand_registrar reg(s5tool::cli_subcommand<decode_args>(
//         "decode", "decode an archive file", define, run));
//
// main() picks the subcommand by its name (the first argument) and hands it
// the remaining arguments; the exit status is what run returns. The same
// definitions parse the arguments (an unknown option, a missing value or a
// stray argument is refused) and print the help.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace s5tool {

struct subcommand {
    std::string name;
    std::string summary; // one line for the command list
    std::function<int(const std::vector<std::string>& args)> run;
    std::function<std::string()> help; // "s5tool help NAME", and after a usage error
};

// Adds a subcommand.
void register_subcommand(subcommand cmd);
// All subcommands in registration order.
const std::vector<subcommand>& subcommands();

struct subcommand_registrar {
    explicit subcommand_registrar(subcommand cmd) { register_subcommand(std::move(cmd)); }
};

// Thrown by a subcommand for a command-line mistake; main prints it with
// `help`, or with the command's help when that is empty.
struct usage_error : std::runtime_error {
    explicit usage_error(const std::string& message, std::string help_text = {})
        : std::runtime_error(message), help(std::move(help_text)) {}
    std::string help;
};

// An option whose absence differs from an empty value: into holds it when given.
inline CLI::Option* add_optional(CLI::App& app, const std::string& name, std::optional<std::string>& into,
                                 const std::string& help) {
    return app.add_option_function<std::string>(
        name, [&into](const std::string& value) { into = value; }, help);
}

// A whole number min..max written as digits alone (no sign, space or
// trailing text); otherwise usage_error(message).
long whole_number(const std::string& text, long min, long max, const std::string& message);

// A subcommand whose options are defined once in `define`: it parses the
// arguments with them (refusing anything left over) and prints its help
// from them. Args holds the parsed values. `usage`, when given, replaces
// CLI11's usage line ("COMMAND [OPTIONS]") to say which options are needed.
template <class Args>
subcommand cli_subcommand(std::string name, std::string summary, std::function<void(CLI::App&, Args&)> define,
                          std::function<int(Args&)> run, std::string footer = {}, std::string usage = {}) {
    auto make = [name, summary, define, footer](Args& a) {
        auto app = std::make_unique<CLI::App>(summary, "s5tool " + name);
        app->footer(footer);
        app->set_help_flag("-h,--help", "show this help");
        define(*app, a);
        return app;
    };
    auto help_of = [usage](const CLI::App& app) {
        std::string text = app.help();
        const std::size_t at = text.find("Usage: ");
        if (!usage.empty() && app.get_subcommands().empty() && at != std::string::npos)
            text.replace(at, text.find('\n', at) - at, "Usage: s5tool " + usage);
        return text;
    };
    subcommand c;
    c.name = name;
    c.summary = summary;
    c.help = [make, help_of] {
        Args a;
        return help_of(*make(a));
    };
    c.run = [make, run, help_of](const std::vector<std::string>& args) {
        Args a;
        auto app = make(a);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            app->parse(reversed);
        } catch (const CLI::CallForHelp&) {
            // The help of the action asked about, when the command has actions.
            std::fputs(help_of(*app).c_str(), stdout);
            return 0;
        } catch (const CLI::ParseError& e) {
            throw usage_error(e.what(), help_of(*app));
        }
        // A mistake found in the values is shown with the help of the action it was made in.
        try {
            return run(a);
        } catch (const usage_error& e) {
            if (!e.help.empty())
                throw;
            throw usage_error(e.what(), help_of(*app));
        }
    };
    return c;
}

} // namespace s5tool
