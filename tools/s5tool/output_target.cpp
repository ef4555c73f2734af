/*
 * Guards and writes the output files of a run. Paths recorded by note_input collect in one
 * process-wide list, which check_output consults, so inputs must be noted before outputs are
 * checked. write_output checks and writes in one call, while deferred_output checks and opens its
 * temporary file at construction and replaces the target only at commit. Errors of the file
 * library are rethrown as std::runtime_error, so callers handle one type.
 */
#include "output_target.h"

#include <filesystem>
#include <stdexcept>

namespace s5tool {
namespace {

std::vector<std::string>& noted_inputs() {
    static std::vector<std::string> inputs;
    return inputs;
}

} // namespace

void note_input(const std::string& path) { noted_inputs().push_back(path); }

void check_output(const std::string& path, bool overwrite) {
    // Comes before the overwrite test and ignores that flag, so --overwrite cannot replace an
    // input.
    check_not_an_input(path, noted_inputs());
    const surel::files::target_check check = surel::files::check_output_target(path);
    if (!check.problem.empty())
        throw std::runtime_error("cannot write " + check.problem);
    if (check.exists && !overwrite)
        throw std::runtime_error(path + " exists (use --overwrite to replace it)");
}

void check_distinct_outputs(const std::vector<std::string>& paths) {
    std::vector<std::filesystem::path> seen;
    for (const std::string& p : paths) {
        // Empty paths are skipped, so two of them do not count as a clash.
        if (p.empty())
            continue;
        std::error_code ec;
        // The weak form accepts files that do not exist yet: "a/../x" and "x" compare equal when a
        // is an existing plain folder. If resolving fails, the path is compared as given.
        std::filesystem::path full = std::filesystem::weakly_canonical(surel::files::resolve_links(p), ec);
        if (ec)
            full = p;
        for (const auto& other : seen)
            if (other == full)
                throw std::runtime_error("two outputs name the same file: " + p);
        seen.push_back(full);
    }
}

void check_not_an_input(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        std::error_code ec;
        // Compares file identity, not spelling. An output that does not exist yet matches no
        // input, and an error counts as no match.
        if (std::filesystem::equivalent(output, input, ec) && !ec)
            throw std::runtime_error(output + " is the input " + input + " of this run: nothing written");
    }
}

bool names_a_folder(const std::string& path) {
    // "out/" counts as a folder even when nothing exists there; so does an empty path.
    if (path.empty() || path.back() == '/')
        return true;
    const std::string name = std::filesystem::path(path).filename().string();
    std::error_code ec;
    return name == "." || name == ".." || std::filesystem::is_directory(path, ec);
}

void write_output(const std::string& path, std::span<const uint8_t> bytes, bool overwrite) {
    check_output(path, overwrite);
    try {
        surel::files::write_file_atomically(path, bytes);
    } catch (const surel::files::file_error& e) {
        throw std::runtime_error(std::string("cannot write ") + e.what());
    }
}

void write_output_lines(const std::string& path, const std::vector<std::string>& lines, bool overwrite) {
    // Builds the whole text first, so the file is written in one step; no lines give an empty
    // file.
    std::string text;
    for (const std::string& line : lines)
        text += line + '\n';
    write_output(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, overwrite);
}

deferred_output::deferred_output(const std::string& path, bool overwrite) {
    check_output(path, overwrite);
    try {
        out_ = std::make_unique<surel::files::atomic_output>(path);
    } catch (const surel::files::file_error& e) {
        throw std::runtime_error(std::string("cannot write ") + e.what());
    }
}

void deferred_output::commit() {
    try {
        // The checks are not repeated here; they ran in the constructor.
        out_->commit();
    } catch (const surel::files::file_error& e) {
        throw std::runtime_error(std::string("cannot write ") + e.what());
    }
}

} // namespace s5tool
