/*
 * Holds a settings file in memory as a vector of lines and edits them by name, so that lines
 * without '=' survive unchanged. Reading splits the file's text into lines, the edits touch only
 * that vector, and saving joins it and replaces the file. Failures of the file layer leave here as
 * std::runtime_error, which is what with_list_store catches. Nothing here locks: callers sharing a
 * list must serialize their calls, as with_list_store does with its mutex.
 */
#include "lstring.h"

#include "settings_dir.h"
#include "surel_files/input_file.h"
#include "surel_files/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace surel {
namespace {

namespace fs = std::filesystem;

// The message names the file and the system's reason; the caller knows
// whether it was reading or writing.
[[noreturn]] void fail(const std::string& file, int err) {
    throw std::runtime_error(file + ": " + std::generic_category().message(err));
}

// Gives an empty view both for a line without '=' and for one that starts with it, so value()
// calls it only on a line find() has matched.
std::string_view name_of(std::string_view line) {
    const auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view{} : line.substr(0, eq);
}

// The '=' is required so that an empty name does not match blank lines or plain text. The
// comparison is exact, including case and spaces.
bool has_name(std::string_view line, std::string_view name) {
    const auto eq = line.find('=');
    return eq != std::string_view::npos && line.substr(0, eq) == name;
}

std::string one_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r')
            c = ' ';
    return out;
}

// A bare file name has an empty parent and needs no folder. An existing folder is no error either,
// so this can run before every write.
void create_parent_folder(const std::string& file_name) {
    const fs::path parent = fs::path(file_name).parent_path();
    std::error_code ec;
    if (!parent.empty())
        fs::create_directories(parent, ec);
    if (ec)
        fail(file_name, ec.value());
}

} // namespace

tlstring::tlstring(std::string file_name) : file_name_(std::move(file_name)) { reload(); }

int tlstring::find(std::string_view name) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (has_name(lines_[i], name))
            return static_cast<int>(i);
    return -1;
}

void tlstring::remove(int index) {
    if (index >= 0 && static_cast<size_t>(index) < lines_.size())
        lines_.erase(lines_.begin() + index);
}

void tlstring::remove_all(std::string_view name) {
    std::erase_if(lines_, [name](const std::string& line) { return has_name(line, name); });
}

// The old lines go first, so a read that throws leaves an empty list, not a stale one.
void tlstring::reload() {
    lines_.clear();
    std::string text;
    try {
        text = files::read_file_text(file_name_, kMaxSettingsFileBytes);
    } catch (const files::file_error& e) {
        if (e.error_number() == ENOENT)
            return;
        throw std::runtime_error(e.what());
    }

    // "a=1\r\n\r\nb=2" becomes "a=1", "" and "b=2": blank lines inside the file are kept, while a
    // final line end adds no extra element.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        start = end + 1;
    }
}

std::optional<std::string> tlstring::value(std::string_view name) const {
    const int i = find(name);
    if (i < 0)
        return std::nullopt;
    const std::string& line = lines_[static_cast<size_t>(i)];
    // Only the first '=' separates, so "a=b=c" yields "b=c".
    std::string v = line.substr(name_of(line).size() + 1);
    if (v.empty())
        return std::nullopt;
    return v;
}

void tlstring::add(std::string_view name, std::string_view value) {
    lines_.push_back(one_line(name) + "=" + one_line(value));
}

void tlstring::save() const {
    // Through a symbolic link the file it points at is replaced, the link stays.
    create_parent_folder(files::resolve_links(file_name_));
    std::string text;
    // Each line ends in a bare '\n', so a file read with "\r\n" line ends is written back without
    // the '\r'.
    for (const std::string& line : lines_)
        text += line + "\n";
    try {
        files::atomic_output out(file_name_);
        out.write(text);
        out.commit();
    } catch (const files::file_error& e) {
        throw std::runtime_error(e.what());
    }
}

void create_file_if_missing(const std::string& file_name) {
    create_parent_folder(file_name);
    // O_EXCL leaves an existing file and its contents alone; EEXIST then counts as success, also
    // when another process creates the file first.
    const int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        fail(file_name, errno);
}

} // namespace surel
