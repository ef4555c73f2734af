// A name=value list bound to one text file, read and written whole. The
// library's device lists live in one such file together with lines other
// modules own (port mapping, trace); every change starts with a reload so
// that a save keeps whatever the others wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace surel {

class tlstring {
public:
    // Binds the list to file_name and loads it (a missing file gives an empty list).
    // Throws std::runtime_error when the file exists but cannot be read.
    explicit tlstring(std::string file_name);

    // Path of the bound file.
    const std::string& file_name() const { return file_name_; }
    // Binds the list to another file without loading it.
    void rebind(std::string file_name) { file_name_ = std::move(file_name); }

    // Index of the first line whose name is exactly `name`, -1 when none.
    int find(std::string_view name) const;
    // Removes the line at index (ignored when out of range).
    void remove(int index);
    // Removes every line whose name is `name`.
    void remove_all(std::string_view name);
    // Rereads the bound file; a missing file gives an empty list.
    // Throws std::runtime_error when the file exists but cannot be read.
    void reload();
    // Empties the list in memory.
    void clear() { lines_.clear(); }
    // Value of the first line named `name`; nullopt when there is none or its value is empty.
    std::optional<std::string> value(std::string_view name) const;
    // Appends the line name=value. Line breaks inside name or value become
    // spaces, so no text can add lines of its own to the file.
    void add(std::string_view name, std::string_view value);
    // Writes the list to the bound file through a temporary file and a rename,
    // so the file is either the old one or the new one, never half written.
    // Throws std::runtime_error with the system's reason on failure.
    void save() const;

    // The lines as they stand, without line ends.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::string file_name_;
    std::vector<std::string> lines_;
};

// Creates an empty file (and its folder) when it does not exist yet.
// Throws std::runtime_error with the system's reason on failure.
void create_file_if_missing(const std::string& file_name);

} // namespace surel
