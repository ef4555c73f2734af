// The list of the four most recently opened archive files and its file "tavlexs.ini".
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlar {

// Four slots, most recent first; an empty slot holds "---".
class recent_files {
  public:
    static constexpr std::string_view header = "[The recent files]";
    static constexpr std::string_view empty_slot = "---";
    static constexpr size_t slot_count = 4;

    // A list kept in the given file (read by load, written by save).
    explicit recent_files(std::filesystem::path file);

    // Reads the file; a missing file or one with a wrong first line is replaced
    // by the default file first. Throws std::runtime_error when it cannot be
    // read or written.
    void load();
    // Writes the header and the four slots. Throws std::runtime_error on failure.
    void save() const;
    // Puts a path first (paths compare exactly); returns false when it already was first.
    bool add(const std::string& path);
    // Takes a path off the list (a file that no longer opens); the later
    // entries move up. Returns false when the path was not on the list.
    bool remove(const std::string& path);

    // The slots, position 1 first.
    const std::array<std::string, slot_count>& entries() const { return slots_; }
    // Number of slots before the first empty one.
    size_t filled() const;
    // The file the list lives in.
    const std::filesystem::path& file() const { return file_; }

  private:
    void write_default() const;
    std::filesystem::path file_;
    std::array<std::string, slot_count> slots_;
};

// Menu caption of a slot: "&" + position + " " + the path, shortened to its
// first 15 characters, "..." and its last 16 when it has 34 characters or more.
std::string recent_item_caption(size_t position, std::string_view path);

} // namespace tavlar
