// How s5tool writes its output files (-o, --raw, --trace): checked before the
// work starts, written through a temporary file beside the target and renamed
// over it, so a failure keeps the old file and leaves no partial one. An
// existing file is replaced only with --overwrite.
#pragma once

#include "surel_files/output_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace s5tool {

// Throws std::runtime_error with the reason when `path` cannot be written:
// missing or read-only folder, name too long, not a regular file, an input
// of this run (note_input), or an existing file without `overwrite`.
void check_output(const std::string& path, bool overwrite);

// Records a file the run reads: no output of the run may replace it.
void note_input(const std::string& path);

// Throws std::runtime_error when two outputs name the same file.
void check_distinct_outputs(const std::vector<std::string>& paths);

// Throws std::runtime_error when `output` is one of the run's input files
// (through a symbolic or hard link too): a run never replaces what it reads.
void check_not_an_input(const std::string& output, const std::vector<std::string>& inputs);

// True when `path` names a folder rather than a file: it ends in "/", is "."
// or "..", or an existing folder is there.
bool names_a_folder(const std::string& path);

// check_output, then writes bytes (or lines, each ended by "\n").
void write_output(const std::string& path, std::span<const uint8_t> bytes, bool overwrite);
void write_output_lines(const std::string& path, const std::vector<std::string>& lines, bool overwrite);

// A file the library writes by name (the line trace): created empty beside
// the target at once, put in place by commit().
class deferred_output {
public:
    deferred_output(const std::string& path, bool overwrite);
    const std::string& temporary_path() const { return out_->temporary_path(); }
    // Throws std::runtime_error; the old file stays on failure.
    void commit();

private:
    std::unique_ptr<surel::files::atomic_output> out_;
};

} // namespace s5tool
