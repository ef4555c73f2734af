// Registries of the simulator's modes and command-line options. A mode lives
// in its own file and registers itself with static registrar objects:
//
//     static s5sim::option_registrar opts({{"addresses", "LIST", "network addresses", "1"}});
//     static s5sim::mode_registrar mode({"network", "meters on an RS-485 network (Modbus RTU)",
//                                        [](s5sim::sim_line& line, const s5sim::options& o) {...}});
//
// main() parses "--name value", "--name=value" and bare flags "--name" against
// the registered options, creates the pseudo-terminal and runs the chosen mode.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace s5sim {

class sim_line;

struct option_spec {
    std::string name;       // without the leading "--"
    std::string value_name; // empty for a flag
    std::string help;
    std::string default_value;
};

// Parsed option values (defaults filled in).
class options {
public:
    void set(const std::string& name, const std::string& value) { values_[name] = value; }
    bool has(const std::string& name) const;
    std::string get(const std::string& name, const std::string& fallback = "") const;
    // Integer value, fallback when absent or empty; throws std::invalid_argument when not a number.
    long get_int(const std::string& name, long fallback) const;
    bool flag(const std::string& name) const { return has(name); }

private:
    std::map<std::string, std::string> values_;
};

struct mode_spec {
    std::string name;
    std::string help;
    // Serves the line until it is told to stop; returns the exit status.
    std::function<int(sim_line&, const options&)> run;
};

// Adds options to the command line of every mode.
void register_options(const std::vector<option_spec>& specs);
// Adds a mode.
void register_mode(mode_spec spec);

// All options, the common ones first, then in registration order.
const std::vector<option_spec>& registered_options();
// All modes in registration order.
const std::vector<mode_spec>& registered_modes();
// The mode with this name, or nullptr.
const mode_spec* find_mode(const std::string& name);

struct option_registrar {
    explicit option_registrar(const std::vector<option_spec>& specs) { register_options(specs); }
};
struct mode_registrar {
    explicit mode_registrar(mode_spec spec) { register_mode(std::move(spec)); }
};

// Parses argv against the registry; throws std::invalid_argument with a message.
options parse_command_line(int argc, char** argv);
// Usage text listing modes and options.
std::string usage_text();

} // namespace s5sim
