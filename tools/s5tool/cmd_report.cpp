// s5tool report and s5tool events: the text report of an archive kind and the
// abnormal-situations report, exactly as the viewer shows them.
#include "cmd_report.h"

#include "archive_file.h"
#include "no_slot.h"
#include "output_target.h"
#include "surel_files/input_file.h"
#include "subcommand.h"
#include "surelcom.h"

#include <clocale>
#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <stdexcept>

namespace s5tool {

// The match is exact and case-sensitive: "Hour" is refused like any unknown word. The option
// itself carries no check, so a bad kind shows up only when the options are applied.
tavlar::archive_kind kind_of(const std::string& text) {
    if (text == "minute") return tavlar::archive_kind::minute;
    if (text == "hour") return tavlar::archive_kind::hour;
    if (text == "day") return tavlar::archive_kind::day;
    throw usage_error("--kind takes minute, hour or day");
}

// The hour and minute passed in are preset before the scan, so they survive when the text holds a
// date alone. "2024-03-05" with 23 and 59 stops after three fields and means 23:59 of that day;
// with "T10:30" appended, both presets are overwritten.
double instant_of(const std::string& text, const char* option, int hour, int minute) {
    int y = 0, mo = 0, d = 0, h = hour, mi = minute;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail);
    // The trailing %c catches leftovers: "2024-03-05T10:30x" gives six fields and is refused. A
    // date alone must be exactly ten characters, which refuses "2024-03-05x" as well as
    // "2024-3-5", and an hour without minutes gives four fields and fails too.
    if (!(n == 5 || (n == 3 && text.size() == 10)))
        throw usage_error(std::string(option) + " takes YYYY-MM-DDTHH:MM");
    const auto date = tavlar::encode_date(y, mo, d);
    const auto time = tavlar::encode_time(h, mi, 0);
    // The scan checks only the shape; month 13 or hour 25 gets this far and is refused here,
    // before either optional is dereferenced.
    if (!date || !time) throw usage_error(std::string(option) + ": no such date or time: " + text);
    return *date + *time;
}

namespace {

// The locale's short date format, as a date pattern.
std::string locale_date_pattern() {
    // A program starts in the "C" locale, so without this call nl_langinfo would give that
    // locale's date format instead of the user's. Only LC_TIME is switched, which leaves number
    // formatting as it was.
    std::setlocale(LC_TIME, "");
    return tavlar::date_pattern_from_strftime(nl_langinfo(D_FMT));
}

} // namespace

// Seconds are dropped, so the result is the start of the current minute. The broken-down time
// counts years from 1900 and months from 0, hence the two corrections.
double now_instant() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return tavlar::safe_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           tavlar::safe_time(local.tm_hour, local.tm_min, 0);
}

// Decides between two ways into a library slot: bytes that look like a downloaded image go to the
// library directly, everything else goes through its file loader. Either way the slot stays
// occupied until s5_free_data, which read_report_setup calls once the model is built.
uint8_t load_archive_slot(const std::string& path) {
    uint8_t slot = tavlar::no_slot;
    // No archive file or image is larger; anything else is refused unread.
    surel::files::input_file in(path, S5_MAX_ARCHIVE_FILE_BYTES);
    const std::vector<uint8_t> bytes = in.read_all();
    const auto blocks = static_cast<int32_t>(bytes.size() / S5_BLOCK_SIZE);
    uint8_t memory_code = 0, service_area = 0;
    // All three tests must hold for an image: a whole number of blocks, a name not ending in
    // ".ss5", and a block count for which a geometry exists. The geometry call comes last because
    // it also fills memory_code and service_area, which are used only in the raw branch.
    const bool raw = bytes.size() % S5_BLOCK_SIZE == 0 && !path.ends_with(".ss5") &&
                     s5_image_geometry(blocks, &memory_code, &service_area);
    if (raw) {
        // The argument after the data is the offset of the last byte, not the size: 200 blocks of
        // 36 bytes are 7200 bytes, so 7199 is passed.
        if (s5_force_archive_arr(S5_DEVICE_METER, &slot, bytes.data(), blocks * S5_BLOCK_SIZE - 1, blocks,
                                 memory_code, service_area) != S5_START_OK)
            throw std::runtime_error("the library has no free slot for the image");
        return slot;
    }
    // The loader works from the path, so the bytes read above serve only to tell the two formats
    // apart.
    if (!load_archive(path, slot)) throw std::runtime_error("cannot load the archive file " + path);
    return slot;
}

namespace {

int run_report(report_cli& o) {
    const auto setup = read_report_setup(o);
    const tavlar::table_report report = tavlar::make_table_report(setup->archive, setup->request);
    // Truncation is a notice, not a failure: it goes to stderr so that it cannot mix with a report
    // on standard output, and the shortened table is still written with exit status 0.
    if (report.table.truncated)
        std::fprintf(stderr, "s5tool report: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    emit_lines(report.lines, o.output, setup->overwrite);
    return 0;
}

// Event kinds by the names --hide takes.
std::uint8_t filter_of(const std::string& list) {
    // The position of a name is the bit number of its kind in the filter, so the order must match
    // the library's event bits. The 5 in the loop below must follow the length of this list.
    static constexpr const char* names[] = {"power-off", "power-on", "sensors-off", "sensors-on",
                                            "time-set"};
    std::uint8_t filter = tavlar::all_event_kinds;
    std::size_t pos = 0;
    // The comparison includes the end so that an empty last name is seen. "power-off," has ten
    // characters; after the comma pos is 10, the name is empty, and the list is refused instead of
    // being half accepted. An empty list is refused the same way.
    while (pos <= list.size()) {
        // With no further comma, find gives npos and the minimum turns it into the list's size;
        // pos then becomes size + 1 and ends the loop.
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        const std::string name = list.substr(pos, comma - pos);
        bool known = false;
        for (int k = 0; k < 5; ++k) {
            if (name == names[k]) {
                // Hiding clears a bit in a filter that starts full: "power-on,time-set" clears
                // bits 1 and 4 and leaves the other kinds. Naming a kind twice changes nothing.
                filter = static_cast<std::uint8_t>(filter & ~(1u << k));
                known = true;
            }
        }
        if (!known) throw usage_error("--hide takes power-off, power-on, sensors-off, sensors-on, time-set");
        pos = comma + 1;
    }
    return filter;
}

struct events_args {
    report_cli report;
    std::optional<std::string> hide;
    std::string total = "abnormal";
};

void define_events(CLI::App& app, events_args& a) {
    define_file_report(app, a.report);
    add_optional(app, "--hide", a.hide,
                 "comma-separated: power-off, power-on, sensors-off, sensors-on, time-set (events of those kinds are "
                 "left out)")
        ->type_name("KINDS");
    app.add_option("--total", a.total,
                   "closing total: abnormal (any abnormal situation, default), power-off (power off only) or none")
        ->type_name("WHAT");
}

// The values of --hide and --total are checked before the archive is read, so a mistake there is
// reported without loading anything. Without --hide, and with a total of "abnormal", the defaults
// of ns_options stay in force.
int run_events(events_args& a) {
    tavlar::ns_options options;
    if (a.hide) options.filter = filter_of(*a.hide);
    if (a.total == "none") {
        options.with_total = false;
    } else if (a.total == "power-off") {
        options.total_kind = tavlar::ns_total_kind::power_off;
    } else if (a.total != "abnormal") {
        throw usage_error("--total takes abnormal, power-off or none");
    }
    const auto setup = read_report_setup(a.report);
    emit_lines(tavlar::make_ns_report(setup->archive, setup->request, options).lines, a.report.output,
               setup->overwrite);
    return 0;
}

const subcommand_registrar report_command(cli_subcommand<report_cli>(
    "report", "print the text report of an archive (as the viewer shows it)", define_file_report, run_report));

const subcommand_registrar events_command(cli_subcommand<events_args>(
    "events", "print the abnormal-situations report of an archive", define_events, run_events));

} // namespace

// FILE is deliberately not marked as required: read_report_setup refuses an empty name after the
// other options have been checked.
void define_file_report(CLI::App& app, report_cli& o) {
    app.add_option("file", o.file, "an archive file (.ss5) or an image as downloaded (download --raw)")
        ->type_name("FILE");
    add_report_options(app, o);
}

// The options write into o when the command line is parsed, so o must outlive this call and stay
// in place until then.
void add_period_options(CLI::App& app, report_cli& o) {
    app.add_option("--kind", o.kind, "archive kind: minute, hour (default) or day")->type_name("KIND");
    add_optional(app, "--from", o.from,
                 "YYYY-MM-DDTHH:MM or YYYY-MM-DD: the period's start (included; default: the first reading)")
        ->type_name("TIME");
    add_optional(app, "--to", o.to,
                 "YYYY-MM-DDTHH:MM or YYYY-MM-DD: the period's end (included; default: the last reading)")
        ->type_name("TIME");
}

void add_output_options(CLI::App& app, report_cli& o, const std::string& output_help) {
    app.add_option("-o", o.output, output_help)->type_name("OUT");
    app.add_flag("--overwrite", o.overwrite, "let -o replace an existing file");
}

void add_report_options(CLI::App& app, report_cli& o) {
    add_period_options(app, o);
    app.add_option("--template", o.tmpl, "report template (default: the standard template)")->type_name("PATH");
    // The language is checked at parsing, which matters because apply_report_options takes every
    // value other than "en" as Russian.
    app.add_option("--lang", o.lang, "language of the report's texts (default ru)")->check(CLI::IsMember({"ru", "en"}));
    add_optional(app, "--date-format", o.date_format,
                 "date pattern with d, dd, M, MM, yy, yyyy (default: the locale's)")
        ->type_name("FMT");
    add_optional(app, "--description", o.description, "device description for #descript");
    add_output_options(app, o);
}

// A date alone widens to the whole day: the start gets 00:00 and the end 23:59, so the same date
// for both covers that day. The order is compared only when both are given, and equal instants are
// accepted.
report_period_choice period_of(const report_cli& o) {
    report_period_choice period;
    if (o.from) period.from = instant_of(*o.from, "--from", 0, 0);
    if (o.to) period.to = instant_of(*o.to, "--to", 23, 59);
    if (period.from && period.to && *period.from > *period.to)
        throw usage_error("--from " + *o.from + " is later than --to " + *o.to);
    return period;
}

// The request ends up holding plain pointers to the template and texts inside setup, so setup must
// neither move nor die while the request is used. For that reason read_report_setup keeps it on
// the heap and hands out the owner.
report_period_choice apply_report_options(const report_cli& o, report_setup& setup) {
    setup.overwrite = o.overwrite;
    const auto language = o.lang == "en" ? tavlar::language::english : tavlar::language::russian;
    setup.texts = std::make_unique<tavlar::builtin_texts>(language);
    setup.lang = language;
    tavlar::report_request& r = setup.request;
    r.kind = kind_of(o.kind);
    r.date_pattern = o.date_format ? *o.date_format : locale_date_pattern();
    r.description = o.description.value_or("");
    const report_period_choice period = period_of(o);

    if (!o.tmpl.empty()) {
        const std::string& tmpl = o.tmpl;
        tavlar::template_load_result t = tavlar::load_template_file(tmpl);
        // Only a template that cannot be opened ends the command. Any other template error is told
        // on stderr and the work goes on.
        if (t.error == tavlar::template_load_error::cannot_open)
            throw std::runtime_error("cannot read the template " + tmpl + ": " + t.detail);
        if (t.error != tavlar::template_load_error::none)
            std::fprintf(stderr, "s5tool: %s: %s (the standard template is used)\n", tmpl.c_str(),
                         setup.texts->text(tavlar::template_error_text(t.error)).c_str());
        // This also runs after a mere notice, so loaded must hold a template in that case as well.
        setup.tmpl = std::move(*t.loaded);
    }
    s5_change_language(language == tavlar::language::english ? 1 : 0);
    r.tmpl = &setup.tmpl;
    r.texts = setup.texts.get();
    return period;
}

// The options are applied first, so a bad value is reported before the archive is touched. The
// archive then passes through a library slot into the model, and the period is settled last
// because its defaults come from the archive itself.
std::unique_ptr<report_setup> read_report_setup(const report_cli& o) {
    auto setup = std::make_unique<report_setup>();
    const report_period_choice period = apply_report_options(o, *setup);
    if (o.file.empty()) throw usage_error("give one archive file");

    install_message_printer(false);
    note_input(o.file);
    const uint8_t slot = load_archive_slot(o.file);
    setup->archive = tavlar::load_archive(slot);
    // The reports work from the model alone, so the slot is given back before the checks below,
    // which can leave by an exception.
    s5_free_data(slot);
    for (const tavlar::archive_message& m : setup->archive.messages)
        std::fprintf(stderr, "s5tool: %s: %s\n", m.caption.c_str(), setup->texts->text(m.text).c_str());
    // The archive's messages are printed before this check, so the user still sees them when the
    // archive proves unusable.
    if (!setup->archive.model_ok) throw std::runtime_error("the archive has no usable descriptors");

    const tavlar::time_range range = setup->archive.archive.archive_time_range(now_instant());
    // Each end falls back on its own: with only --from given, the period runs from there to the
    // end of the archive's range.
    setup->request.period = tavlar::period_between(period.from.value_or(range.first), period.to.value_or(range.last));
    return setup;
}

// An empty path means standard output, where overwrite has no meaning; with a path the decision
// about an existing file is left to write_output_lines.
void emit_lines(const std::vector<std::string>& lines, const std::string& path, bool overwrite) {
    if (path.empty()) {
        // Written as bytes: a zero byte in a template line is text like any other.
        for (const std::string& line : lines) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        }
        return;
    }
    write_output_lines(path, lines, overwrite);
}

} // namespace s5tool
