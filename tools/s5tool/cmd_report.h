// What the report, events and csv commands share: the archive read from a
// file into the viewer's model and the options that choose kind, period,
// template, language and date format.
#pragma once

#include "archive_load.h"
#include "report_builder.h"
#include "report_template.h"

#include <memory>
#include <optional>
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

// --from and --to as given (day counts), each absent when not given.
struct report_period_choice {
    std::optional<double> from, to;
};

// Takes the common options (all but FILE) out of args: kind, date pattern,
// description, texts and template go into setup.request; throws usage_error
// for a command-line mistake and std::runtime_error for an unreadable template.
report_period_choice take_report_options(std::vector<std::string>& args, report_setup& setup);

// An archive file through the library's file loading, or an image as
// downloaded (raw 36-byte blocks) handed to the library as it is; the caller
// releases the slot. Throws std::runtime_error.
uint8_t load_archive_slot(const std::string& path);

// An archive kind by its name: minute, hour or day; throws usage_error.
tavlar::archive_kind kind_of(const std::string& text);

// "YYYY-MM-DDTHH:MM", or a date alone at the given hour and minute, as a day
// count; throws usage_error naming the option.
double instant_of(const std::string& text, const char* option, int hour, int minute);

// The local date and time now, as a day count.
double now_instant();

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
