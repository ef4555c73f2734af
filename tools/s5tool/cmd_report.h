// What the report, events and csv commands share: the archive read from a
// file into the viewer's model and the options that choose kind, period,
// template, language and date format.
#pragma once

#include "archive_load.h"
#include "report_builder.h"
#include "report_template.h"

#include <memory>
#include <string>
#include <vector>

namespace s5tool {

struct report_setup {
    tavlar::loaded_archive archive;
    tavlar::report_template tmpl;
    std::unique_ptr<tavlar::builtin_texts> texts;
    tavlar::language lang = tavlar::language::russian;
    tavlar::report_request request;
    bool overwrite = false; // --overwrite: -o may replace an existing file
};

// Takes FILE and the common options out of args and reads the archive; throws
// usage_error for a command-line mistake and std::runtime_error when the
// archive or the template cannot be used.
std::unique_ptr<report_setup> read_report_setup(std::vector<std::string>& args);

// Common options, for the usage texts.
extern const char* const report_options_usage;

// Writes lines to standard output or, with a path, to that file (an existing
// file only with overwrite).
void emit_lines(const std::vector<std::string>& lines, const std::string& path, bool overwrite);

} // namespace s5tool
