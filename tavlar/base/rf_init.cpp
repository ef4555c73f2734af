/*
 * Keeps the recent-files list in memory and in a small text file: a header line, then one line per
 * slot. load fills the slots and save writes them back; add and remove change only memory, so a
 * change lasts only if save follows. Filled slots stay packed at the front.
 */
#include "base/rf_init.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tavlar {
namespace {

std::runtime_error io_error(const char* what, const std::filesystem::path& file) {
    return std::runtime_error(std::string(what) + " " + file.string() + ": " + std::strerror(errno));
}

void strip_cr(std::string& line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// Byte offsets of the characters of a UTF-8 text (continuation bytes skipped).
std::vector<size_t> char_starts(std::string_view text) {
    // The byte offset of each character, so that captions are cut between characters and not
    // inside one.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    return starts;
}

} // namespace

recent_files::recent_files(std::filesystem::path file) : file_(std::move(file)) {
    slots_.fill(std::string(empty_slot));
}

void recent_files::write_default() const {
    std::ofstream out(file_, std::ios::trunc);
    out << header << '\n';
    for (size_t i = 0; i < slot_count; ++i)
        out << empty_slot << '\n';
    // Writes are buffered, so a full disk may show only after the flush.
    out.flush();
    if (!out)
        throw io_error("Cannot write", file_);
}

void recent_files::load() {
    if (!std::filesystem::exists(file_))
        write_default();
    std::ifstream in(file_);
    if (!in)
        throw io_error("Cannot read", file_);
    std::string line;
    std::getline(in, line);
    strip_cr(line);
    // A wrong first line discards the whole file, entries included.
    if (line != header) {
        in.close();
        write_default();
        in.open(file_);
        if (!in)
            throw io_error("Cannot read", file_);
        std::getline(in, line);
    }
    for (std::string& slot : slots_) {
        // A file with too few lines leaves the remaining slots empty.
        if (!std::getline(in, line))
            line = std::string(empty_slot);
        strip_cr(line);
        slot = line.empty() ? std::string(empty_slot) : line;
    }
}

void recent_files::save() const {
    std::ofstream out(file_, std::ios::trunc);
    out << header << '\n';
    for (const std::string& slot : slots_)
        out << slot << '\n';
    out.flush();
    if (!out)
        throw io_error("Cannot write", file_);
}

bool recent_files::remove(const std::string& path) {
    // Moves the kept entries forward in order; the slots from end onwards hold leftovers until
    // they are refilled below.
    auto* end = std::remove(slots_.begin(), slots_.end(), path);
    if (end == slots_.end())
        return false;
    std::fill(end, slots_.end(), std::string(empty_slot));
    return true;
}

bool recent_files::add(const std::string& path) {
    if (slots_[0] == path)
        return false;
    size_t found = slot_count - 1; // not found: the last slot is dropped
    for (size_t p = 1; p < slot_count; ++p)
        if (slots_[p] == path) {
            found = p;
            break;
        }
    // Shifts the entries before found down by one. With A, B, C, D, adding C gives C, A, B, D;
    // adding E gives E, A, B, C.
    for (size_t p = found; p > 0; --p)
        slots_[p] = slots_[p - 1];
    slots_[0] = path;
    return true;
}

size_t recent_files::filled() const {
    size_t n = 0;
    while (n < slot_count && slots_[n] != empty_slot)
        ++n;
    return n;
}

std::string recent_item_caption(size_t position, std::string_view path) {
    std::vector<size_t> starts = char_starts(path);
    std::string shown;
    if (starts.size() < 34) {
        shown = path;
    } else {
        // starts[15] is where the 16th character begins. At 34 characters the result is 15 + 3 +
        // 16 = 34, so shortening never lengthens a path.
        shown = std::string(path.substr(0, starts[15])) + "..." +
                std::string(path.substr(starts[starts.size() - 16]));
    }
    return "&" + std::to_string(position) + " " + shown;
}

} // namespace tavlar
