/*
 * Keeps the installation record in memory and moves it to and from a tab-separated text file.
 * Entries collect through add, add_file and add_folders, take_over merges in those of an earlier
 * record, and write_manifest turns the result into text that write_file_atomically puts in place.
 * read_manifest reverses this, with split_fields undoing what escape did. Both directions share
 * the k_kinds table, and the lookups by path rely on each entry having at least one field.
 */
#include "manifest.h"

#include "base/settings_store.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {
namespace {

constexpr std::string_view k_first_line = "# surel installation manifest 2";
// Written before files had digests; still read so an older installation can be removed.
constexpr std::string_view k_first_line_v1 = "# surel installation manifest 1";

struct kind_name {
    manifest_entry::kind what;
    std::string_view name;
};
// Serves both reading and writing: a kind without a row here would be written as a line with no
// name, which read_manifest then skips.
constexpr kind_name k_kinds[] = {
    {manifest_entry::kind::folder, "folder"},   {manifest_entry::kind::file, "file"},
    {manifest_entry::kind::aside, "aside"},
    {manifest_entry::kind::mime_db, "mime-db"}, {manifest_entry::kind::default_app, "default-app"},
    {manifest_entry::kind::key, "key"},         {manifest_entry::kind::value, "value"},
    {manifest_entry::kind::install_folder, "install-folder"},
};

std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Starts with one empty field, so front() is valid even for an empty line. A backslash and t
// become a real tab inside the field, a backslash before any other character but n yields that
// character, and one at the end of the line stays as it is.
std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

} // namespace

void manifest::add(manifest_entry::kind what, std::vector<std::string> fields) {
    manifest_entry e{what, std::move(fields)};
    if (std::find(entries.begin(), entries.end(), e) == entries.end())
        entries.push_back(std::move(e));
}

// Drops the earlier entry by path alone, whatever its digest; plain add would keep both, since it
// compares all the fields.
void manifest::add_file(const std::filesystem::path& file, std::string digest) {
    const std::string path = file.string();
    std::erase_if(entries, [&](const manifest_entry& e) { return e.what == manifest_entry::kind::file && e.fields[0] == path; });
    entries.push_back({manifest_entry::kind::file, {path, std::move(digest)}});
}

// The pointer leads into entries, so adding or erasing an entry can leave it dangling.
const manifest_entry* manifest::find(manifest_entry::kind what, const std::string& path) const {
    for (const manifest_entry& e : entries)
        if (e.what == what && e.fields[0] == path)
            return &e;
    return nullptr;
}

void manifest::add_folders(const std::vector<std::filesystem::path>& folders) {
    for (const auto& f : folders)
        add(manifest_entry::kind::folder, {f.string()});
}

// Call it once this installation's own entries are recorded, because they decide which earlier
// ones are skipped.
void manifest::take_over(const manifest& earlier) {
    // The earlier files stay removable where they were installed.
    if (!earlier.install_path.empty())
        add(manifest_entry::kind::install_folder, {earlier.install_path});
    for (const manifest_entry& e : earlier.entries) {
        // A key created before is still removed whole; the values then need no entry.
        if (e.what == manifest_entry::kind::key) {
            std::erase_if(entries, [](const manifest_entry& x) { return x.what == manifest_entry::kind::value; });
        }
        // Together with the erase above this makes the order in the earlier record irrelevant:
        // values before the key are erased, values after it skipped.
        if (e.what == manifest_entry::kind::value &&
            std::any_of(entries.begin(), entries.end(),
                        [](const manifest_entry& x) { return x.what == manifest_entry::kind::key; }))
            continue;
        // Written again by this installation: its own entry (the new digest, the earlier default it found) holds.
        const bool by_path = e.what == manifest_entry::kind::file || e.what == manifest_entry::kind::aside ||
                             e.what == manifest_entry::kind::default_app;
        if (by_path && find(e.what, e.fields[0]))
            continue;
        add(e.what, e.fields);
    }
}

std::filesystem::path manifest_file() { return tavlar::settings::settings_folder() / "uninstall.manifest"; }

std::optional<manifest> read_manifest(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || (line != k_first_line && line != k_first_line_v1))
        return std::nullopt;
    manifest m;
    while (std::getline(in, line)) {
        // Lines with an unknown name or too few fields are passed over. A first-format file line
        // has only the path, so its entry holds one field and has no fields[1].
        std::vector<std::string> f = split_fields(line);
        const std::string& name = f.front();
        if (name == "path" && f.size() == 2)
            m.install_path = f[1];
        else if (name == "display-name" && f.size() == 2)
            m.display_name = f[1];
        else if (name == "uninstall" && f.size() == 2)
            m.uninstall_program = f[1];
        else if (name == "langid" && f.size() == 2)
            m.langid = f[1] == "1" ? 1 : 0;
        else
            for (const kind_name& k : k_kinds)
                if (name == k.name && f.size() >= 2)
                    m.entries.push_back({k.what, std::vector<std::string>(f.begin() + 1, f.end())});
    }
    return m;
}

void write_manifest(const std::filesystem::path& file, const manifest& m) {
    std::string t(k_first_line);
    t += "\npath\t" + escape(m.install_path) + "\ndisplay-name\t" + escape(m.display_name) + "\nuninstall\t" +
         escape(m.uninstall_program) + "\nlangid\t" + std::to_string(m.langid) + "\n";
    for (const manifest_entry& e : m.entries) {
        for (const kind_name& k : k_kinds)
            if (k.what == e.what)
                t += k.name;
        for (const std::string& f : e.fields)
            t += "\t" + escape(f);
        t += "\n";
    }
    std::error_code ec;
    // The error is not looked at here: without the folder the write below fails and throws.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!write_file_atomically(file, t))
        throw std::runtime_error("cannot write " + file.string());
}

bool write_file_atomically(const std::filesystem::path& file, std::string_view text, unsigned mode) {
    const std::filesystem::path temp = file.string() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take only part of the text, so the loop goes on from done; a result of 0 or -1
    // ends it as a failure.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // fchmod sets the exact mode, since open applies the umask and leaves the mode of an existing
    // temporary file alone. fsync comes before rename so that the content reaches the disk before
    // the name does.
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failure.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

std::string read_text_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace installer
