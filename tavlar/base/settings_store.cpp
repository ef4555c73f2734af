/*
 * Keeps a registry-like tree of keys and typed values in one text file per hive. Key objects work
 * from a hive and a path: each read parses the file again, and each change loads it, edits the
 * section list and writes the whole file back. Paths are normalised on entry and names compare
 * without regard to ASCII case. A key exists when it or a key below it has a section, so a parent
 * may have none of its own.
 */
#include "base/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tavlar::settings {
namespace {

// is_integer decides which of text and number counts; the other keeps its default.
struct value_entry {
    std::string name;
    bool is_integer = false;
    std::string text;
    int32_t number = 0;
};

// One bracketed block of the file. The path is the full key path, not nested in a parent section.
struct section {
    std::string path;
    std::vector<value_entry> values;
};

using hive_data = std::vector<section>;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only A to Z fold; other bytes, such as UTF-8 Cyrillic, must match exactly.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// "a\\b\\" and "\\a\\b" name the same key as "a\\b".
std::string normalise_path(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '/')
            c = '\\';
        // Drops leading and repeated separators, so "/a//b" becomes "a\b".
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// True when child lies below parent ("a\\b\\c" below "a\\b").
bool is_below(std::string_view child, std::string_view parent) {
    // The separator test keeps "ab\c" from counting as below "a". An empty parent matches no
    // normalised path, so callers handle the root themselves.
    return child.size() > parent.size() + 1 && child[parent.size()] == '\\' &&
           same_name(child.substr(0, parent.size()), parent);
}

// Escapes the text so that it stays on one line, as parse reads line by line; unquote undoes it.
std::string quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + '"';
}

// Reads a quoted text at pos; pos ends after the closing quote.
std::optional<std::string> unquote(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // A backslash makes the next character literal, except that n stands for a newline.
        if (c == '\\' && pos + 1 < line.size()) {
            c = line[++pos];
            out += c == 'n' ? '\n' : c;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Dropping the carriage return lets files with Windows line ends parse too.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Lines that do not parse are skipped: a damaged line loses one value, not the hive.
hive_data parse(std::istream& in) {
    hive_data data;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            data.push_back({normalise_path(line.substr(1, line.size() - 2)), {}});
            continue;
        }
        // A value before the first heading belongs to no key.
        if (data.empty())
            continue;
        size_t pos = 0;
        auto name = unquote(line, pos);
        // The equals sign must follow the closing quote directly, with no space between.
        if (!name || pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        value_entry v;
        v.name = *name;
        std::string_view rest = line.substr(pos);
        if (rest.starts_with("int:")) {
            rest.remove_prefix(4);
            auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v.number);
            // Trailing characters or a number beyond 32 bits drop the value instead of storing
            // part of it.
            if (ec != std::errc() || end != rest.data() + rest.size())
                continue;
            v.is_integer = true;
        } else {
            auto text = unquote(line, pos);
            if (!text)
                continue;
            v.text = *text;
        }
        data.back().values.push_back(std::move(v));
    }
    return data;
}

hive_data load(hive h) {
    std::ifstream in(hive_file(h));
    // A file that opens is used even when it is empty; the machine's file is then not consulted.
    if (in)
        return parse(in);
    // A user without a local-machine file of their own starts from the
    // machine's one (a system-wide package installs it); the first change
    // writes the user's own file.
    if (auto seed = system_hive_file(h)) {
        std::ifstream seeded(*seed);
        if (seeded)
            return parse(seeded);
    }
    // With no file to open, the hive starts empty, which is not an error.
    return {};
}

const char* hive_title(hive h) {
    return h == hive::local_machine ? "local machine" : "current user";
}

void save(hive h, const hive_data& data) {
    const std::filesystem::path file = hive_file(h);
    std::error_code ec;
    // The error is not tested here: if the folder is missing, opening the temporary file below
    // fails and throws.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ostringstream out;
    out << "; Settings of the Surel-5 programs (" << hive_title(h) << ").\n"
        << "; Keys in [brackets]; values as \"name\"=\"text\" or \"name\"=int:number.\n";
    for (const section& s : data) {
        out << '\n' << '[' << s.path << "]\n";
        for (const value_entry& v : s.values) {
            out << quote(v.name) << '=';
            if (v.is_integer)
                out << "int:" << v.number;
            else
                out << quote(v.text);
            out << '\n';
        }
    }
    // The temporary file lies beside the target, so the rename stays within one file system and
    // the old file remains in place until the new one is fully written.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out.str();
        f.flush();
        if (!f)
            throw settings_error("Cannot write the settings file " + temp.string() + ": " +
                                 std::strerror(errno));
    }
    std::filesystem::rename(temp, file, ec);
    if (ec)
        throw settings_error("Cannot replace the settings file " + file.string() + ": " +
                             ec.message());
}

section* find_section(hive_data& data, std::string_view path) {
    for (section& s : data)
        if (same_name(s.path, path))
            return &s;
    return nullptr;
}

bool key_exists_in(const hive_data& data, std::string_view path) {
    // The root exists even in an empty hive.
    if (path.empty())
        return true;
    return std::any_of(data.begin(), data.end(), [&](const section& s) {
        return same_name(s.path, path) || is_below(s.path, path);
    });
}

const value_entry* find_value(const hive_data& data, std::string_view path, std::string_view name) {
    for (const section& s : data)
        if (same_name(s.path, path))
            for (const value_entry& v : s.values)
                if (same_name(v.name, name))
                    return &v;
    return nullptr;
}

} // namespace

std::filesystem::path settings_folder() {
    // An empty variable counts as unset, here and for the two below.
    if (const char* dir = std::getenv("SUREL_CONFIG_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "surel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".config" / "surel";
}

std::optional<std::filesystem::path> system_hive_file(hive h) {
    // A chosen settings folder is a world of its own (tests, scripts/run gui).
    if (h != hive::local_machine || (std::getenv("SUREL_CONFIG_DIR") && *std::getenv("SUREL_CONFIG_DIR")))
        return std::nullopt;
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        // Takes one folder off the front of the list. After the last one the list becomes empty,
        // which ends the loop.
        const std::string_view dir = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        // Relative and empty entries are skipped; the first folder that holds the file wins.
        if (dir.empty() || dir.front() != '/')
            continue;
        std::filesystem::path file = std::filesystem::path(dir) / "surel" / "local_machine.reg";
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return std::nullopt;
}

std::filesystem::path hive_file(hive h) {
    return settings_folder() / (h == hive::local_machine ? "local_machine.reg" : "current_user.reg");
}

std::optional<reg_key> reg_key::open(hive h, std::string_view path, bool create) {
    std::string key = normalise_path(path);
    hive_data data = load(h);
    if (key_exists_in(data, key))
        return reg_key(h, key);
    if (!create)
        return std::nullopt;
    // The new key is saved at once, so it exists before it has any value. Parents get no section,
    // as a key below them is enough for them to exist.
    data.push_back({key, {}});
    save(h, data);
    return reg_key(h, key);
}

bool reg_key::exists(hive h, std::string_view path) {
    return key_exists_in(load(h), normalise_path(path));
}

bool reg_key::remove(hive h, std::string_view path) {
    std::string key = normalise_path(path);
    hive_data data = load(h);
    // The empty path is refused, so the root cannot be removed.
    if (key.empty() || !key_exists_in(data, key))
        return false;
    // Takes the whole subtree: removing "a" also drops "a\b" and "a\b\c".
    std::erase_if(data, [&](const section& s) { return same_name(s.path, key) || is_below(s.path, key); });
    save(h, data);
    return true;
}

bool reg_key::has_value(std::string_view name) const {
    return find_value(load(hive_), path_, name) != nullptr;
}

std::optional<std::string> reg_key::read_string(std::string_view name) const {
    // The hive needs a name here because find_value returns a pointer into it.
    hive_data data = load(hive_);
    const value_entry* v = find_value(data, path_, name);
    // Types are not converted: an integer value reads as nothing here, just as a text does in
    // read_integer.
    if (!v || v->is_integer)
        return std::nullopt;
    return v->text;
}

std::optional<int32_t> reg_key::read_integer(std::string_view name) const {
    hive_data data = load(hive_);
    const value_entry* v = find_value(data, path_, name);
    if (!v || !v->is_integer)
        return std::nullopt;
    return v->number;
}

namespace {
void store(hive h, const std::string& path, std::string_view name, const value_entry& value) {
    hive_data data = load(h);
    // The key may have been removed since it was opened; a write does not bring it back.
    if (!key_exists_in(data, path))
        throw settings_error("The settings key " + path + " no longer exists");
    section* s = find_section(data, path);
    // The key exists only through a key below it, so it gets its own section now. The pointer is
    // taken after push_back, which can move the sections.
    if (!s) {
        data.push_back({path, {}});
        s = &data.back();
    }
    auto it = std::find_if(s->values.begin(), s->values.end(),
                           [&](const value_entry& v) { return same_name(v.name, name); });
    // Replaces the entire entry, so a write can change the value's type and the letter case of its
    // name.
    if (it != s->values.end())
        *it = value;
    else
        s->values.push_back(value);
    save(h, data);
}
} // namespace

void reg_key::write_string(std::string_view name, std::string_view value) {
    store(hive_, path_, name, value_entry{std::string(name), false, std::string(value), 0});
}

void reg_key::write_integer(std::string_view name, int32_t value) {
    store(hive_, path_, name, value_entry{std::string(name), true, {}, value});
}

bool reg_key::delete_value(std::string_view name) {
    hive_data data = load(hive_);
    section* s = find_section(data, path_);
    if (!s)
        return false;
    size_t removed = std::erase_if(s->values, [&](const value_entry& v) { return same_name(v.name, name); });
    // The file is rewritten only when something was removed.
    if (removed)
        save(hive_, data);
    return removed > 0;
}

std::vector<std::string> reg_key::subkey_names() const {
    std::vector<std::string> names;
    for (const section& s : load(hive_)) {
        // The second test covers the root, where each section with a path counts as below it.
        if (!is_below(s.path, path_) && !(path_.empty() && !s.path.empty()))
            continue;
        // Under "a", the section "a\b\c" leaves "b\c" and gives the child "b", even if "a\b" has
        // no section.
        std::string_view rest = std::string_view(s.path).substr(path_.empty() ? 0 : path_.size() + 1);
        std::string child(rest.substr(0, rest.find('\\')));
        bool known = std::any_of(names.begin(), names.end(),
                                 [&](const std::string& n) { return same_name(n, child); });
        // Several sections can share a child, so each name is listed once, spelled as first met.
        if (!known)
            names.push_back(child);
    }
    return names;
}

} // namespace tavlar::settings
