// What the report, events, csv, xls and history commands share: the archive
// read from a file into the viewer's model and the options that choose kind,
// period, template, language, date format and output, defined once.
#pragma once

#include "archive_load.h"
#include "report_builder.h"
#include "report_template.h"
#include "subcommand.h"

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

// The shared options as given on the command line; each absent one is
// empty. They are checked when applied, so the messages name the option.
struct report_cli {
    std::string file;
    std::string kind = "hour", lang = "ru", tmpl;
    std::optional<std::string> from, to, date_format, description;
    std::string output;
    bool overwrite = false;
};

// --kind, --from, --to.
void add_period_options(CLI::App& app, report_cli& o);
// -o OUT and --overwrite; output_help describes OUT.
void add_output_options(CLI::App& app, report_cli& o,
                        const std::string& output_help = "write to OUT instead of standard output");
// The period options, --template, --lang, --date-format, --description and the output options.
void add_report_options(CLI::App& app, report_cli& o);
// FILE, an archive file or a downloaded image (a missing FILE is reported
// when the archive is read), and the report options.
void define_file_report(CLI::App& app, report_cli& o);

// The options of o go into setup (kind, date pattern, description, texts,
// template, overwrite); throws usage_error for a value refused and
// std::runtime_error for an unreadable template.
report_period_choice apply_report_options(const report_cli& o, report_setup& setup);

// --from and --to of o, checked (the first not later than the second).
report_period_choice period_of(const report_cli& o);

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

// Reads the archive of o.file with the options of o applied; throws
// usage_error for a command-line mistake and std::runtime_error when the
// archive or the template cannot be used.
std::unique_ptr<report_setup> read_report_setup(const report_cli& o);

// Writes lines to standard output or, with a path, to that file (an existing
// file only with overwrite).
void emit_lines(const std::vector<std::string>& lines, const std::string& path, bool overwrite);

} // namespace s5tool
