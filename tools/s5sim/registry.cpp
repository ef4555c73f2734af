/*
 * Keeps two process-wide tables, options and modes, and turns argv into a map of values checked
 * against them. Registrar objects in other files run during static initialisation, in no set order
 * between files, so each table lives inside a function and is built on first use. Parsing and the
 * usage text see only what was registered before they are called. Lookups return pointers into the
 * vectors, which a later registration can invalidate.
 */
#include "registry.h"

#include <algorithm>
#include <stdexcept>

namespace s5sim {
namespace {

std::vector<option_spec>& option_list() {
    static std::vector<option_spec> list{
        {"mode", "NAME", "what the simulator answers as", "meter"},
        {"pace", "", "pace bytes at the line speed (10 bit times per byte)", ""},
        {"verbose", "", "report protocol events on standard error", ""},
        {"help", "", "show this text", ""},
    };
    return list;
}

std::vector<mode_spec>& mode_list() {
    static std::vector<mode_spec> list;
    return list;
}

const option_spec* find_option(const std::string& name) {
    for (const auto& o : option_list())
        if (o.name == name)
            return &o;
    return nullptr;
}

} // namespace

bool options::has(const std::string& name) const { return values_.count(name) != 0; }

std::string options::get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

// Base 0 lets the prefix choose the radix: "0x10" gives 16 and "010" gives 8. The whole text must
// be consumed, so "12ab" stops at 2 of 4 characters and is refused. An overflow or a text without
// digits throws inside stol, leaves used at 0 and ends in the same error.
long options::get_int(const std::string& name, long fallback) const {
    const std::string v = get(name);
    if (v.empty())
        return fallback;
    size_t used = 0;
    long n = 0;
    try {
        n = std::stol(v, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != v.size())
        throw std::invalid_argument("--" + name + " needs a number, got \"" + v + "\"");
    return n;
}

// The first registration of a name wins and later ones are dropped, so several modes can declare
// the same option.
void register_options(const std::vector<option_spec>& specs) {
    for (const auto& s : specs)
        if (!find_option(s.name))
            option_list().push_back(s);
}

void register_mode(mode_spec spec) { mode_list().push_back(std::move(spec)); }

const std::vector<option_spec>& registered_options() { return option_list(); }
const std::vector<mode_spec>& registered_modes() { return mode_list(); }

const mode_spec* find_mode(const std::string& name) {
    for (const auto& m : mode_list())
        if (m.name == name)
            return &m;
    return nullptr;
}

options parse_command_line(int argc, char** argv) {
    options result;
    // Defaults go in first so that arguments overwrite them. Flags get none, because a flag counts
    // as set by its mere presence in the map.
    for (const auto& o : option_list())
        if (!o.value_name.empty() && !o.default_value.empty())
            result.set(o.name, o.default_value);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0)
            throw std::invalid_argument("unexpected argument \"" + arg + "\"");
        arg.erase(0, 2);
        std::string value;
        bool has_value = false;
        // Only the first "=" splits, so "--mode=a=b" gives the name "mode" and the value "a=b".
        if (auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            has_value = true;
        }
        const option_spec* spec = find_option(arg);
        if (!spec)
            throw std::invalid_argument("unknown option --" + arg);
        if (spec->value_name.empty()) {
            if (has_value)
                throw std::invalid_argument("--" + arg + " takes no value");
        } else if (!has_value) {
            if (i + 1 >= argc)
                throw std::invalid_argument("--" + arg + " needs " + spec->value_name);
            // The next argument is taken as it stands, even if it begins with "--".
            value = argv[++i];
        }
        result.set(arg, value);
    }
    return result;
}

std::string usage_text() {
    std::string text = "usage: s5sim [--mode NAME] [options]\n"
                       "Creates a pseudo-terminal, prints the path of its device end on the first\n"
                       "line of standard output, and answers on it until SIGTERM or SIGINT.\n\nModes:\n";
    for (const auto& m : mode_list())
        text += "  " + m.name + std::string(m.name.size() < 12 ? 12 - m.name.size() : 1, ' ') + m.help + "\n";
    text += "\nOptions:\n";
    for (const auto& o : option_list()) {
        std::string left = "  --" + o.name + (o.value_name.empty() ? "" : " " + o.value_name);
        // Help starts at column 30: "  --mode NAME" has 13 characters and gets 17 spaces. Longer
        // entries get one space.
        left.resize(std::max<size_t>(left.size() + 1, 30), ' ');
        text += left + o.help + (o.default_value.empty() ? "" : " (default " + o.default_value + ")") + "\n";
    }
    return text;
}

} // namespace s5sim
