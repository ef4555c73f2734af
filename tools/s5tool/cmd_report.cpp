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

tavlar::archive_kind kind_of(const std::string& text) {
    if (text == "minute") return tavlar::archive_kind::minute;
    if (text == "hour") return tavlar::archive_kind::hour;
    if (text == "day") return tavlar::archive_kind::day;
    throw usage_error("--kind takes minute, hour or day");
}

double instant_of(const std::string& text, const char* option, int hour, int minute) {
    int y = 0, mo = 0, d = 0, h = hour, mi = minute;
    char tail = 0;
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%c", &y, &mo, &d, &h, &mi, &tail);
    if (!(n == 5 || (n == 3 && text.size() == 10)))
        throw usage_error(std::string(option) + " takes YYYY-MM-DDTHH:MM");
    const auto date = tavlar::encode_date(y, mo, d);
    const auto time = tavlar::encode_time(h, mi, 0);
    if (!date || !time) throw usage_error(std::string(option) + ": no such date or time: " + text);
    return *date + *time;
}

namespace {

// The locale's short date format, as a date pattern.
std::string locale_date_pattern() {
    std::setlocale(LC_TIME, "");
    return tavlar::date_pattern_from_strftime(nl_langinfo(D_FMT));
}

} // namespace

double now_instant() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return tavlar::safe_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           tavlar::safe_time(local.tm_hour, local.tm_min, 0);
}

uint8_t load_archive_slot(const std::string& path) {
    uint8_t slot = tavlar::no_slot;
    // No archive file or image is larger; anything else is refused unread.
    surel::files::input_file in(path, S5_MAX_ARCHIVE_FILE_BYTES);
    const std::vector<uint8_t> bytes = in.read_all();
    const auto blocks = static_cast<int32_t>(bytes.size() / S5_BLOCK_SIZE);
    uint8_t memory_code = 0, service_area = 0;
    const bool raw = bytes.size() % S5_BLOCK_SIZE == 0 && !path.ends_with(".ss5") &&
                     s5_image_geometry(blocks, &memory_code, &service_area);
    if (raw) {
        if (s5_force_archive_arr(S5_DEVICE_METER, &slot, bytes.data(), blocks * S5_BLOCK_SIZE - 1, blocks,
                                 memory_code, service_area) != S5_START_OK)
            throw std::runtime_error("the library has no free slot for the image");
        return slot;
    }
    if (!load_archive(path, slot)) throw std::runtime_error("cannot load the archive file " + path);
    return slot;
}

namespace {

int run_report(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string output;
    take_option(args, "o", output);
    const auto setup = read_report_setup(args);
    const tavlar::table_report report = tavlar::make_table_report(setup->archive, setup->request);
    if (report.table.truncated)
        std::fprintf(stderr, "s5tool report: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    emit_lines(report.lines, output, setup->overwrite);
    return 0;
}

// Event kinds by the names --hide takes.
std::uint8_t filter_of(const std::string& list) {
    static constexpr const char* names[] = {"power-off", "power-on", "sensors-off", "sensors-on",
                                            "time-set"};
    std::uint8_t filter = tavlar::all_event_kinds;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        const std::string name = list.substr(pos, comma - pos);
        bool known = false;
        for (int k = 0; k < 5; ++k) {
            if (name == names[k]) {
                filter = static_cast<std::uint8_t>(filter & ~(1u << k));
                known = true;
            }
        }
        if (!known) throw usage_error("--hide takes power-off, power-on, sensors-off, sensors-on, time-set");
        pos = comma + 1;
    }
    return filter;
}

int run_events(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string output, hide, total = "abnormal";
    take_option(args, "o", output);
    take_option(args, "total", total);
    tavlar::ns_options options;
    if (take_option(args, "hide", hide)) options.filter = filter_of(hide);
    if (total == "none") {
        options.with_total = false;
    } else if (total == "power-off") {
        options.total_kind = tavlar::ns_total_kind::power_off;
    } else if (total != "abnormal") {
        throw usage_error("--total takes abnormal, power-off or none");
    }
    const auto setup = read_report_setup(args);
    emit_lines(tavlar::make_ns_report(setup->archive, setup->request, options).lines, output, setup->overwrite);
    return 0;
}

const subcommand_registrar report_command({
    "report",
    "print the text report of an archive (as the viewer shows it)",
    std::string("report FILE [--kind minute|hour|day] [options] [-o OUT]\n") + report_options_usage,
    run_report,
});

const subcommand_registrar events_command({
    "events",
    "print the abnormal-situations report of an archive",
    std::string("events FILE [options] [--hide KINDS] [--total abnormal|power-off|none] [-o OUT]\n") +
        report_options_usage +
        "  --hide KINDS        comma-separated: power-off, power-on, sensors-off,\n"
        "                      sensors-on, time-set (events of those kinds are left out)\n"
        "  --total WHAT        closing total: any abnormal situation (default), power off only, none\n",
    run_events,
});

} // namespace

const char* const report_options_usage =
    "  FILE                an archive file (.ss5) or an image as downloaded (download --raw)\n"
    "  --kind KIND         archive kind: minute, hour (default) or day\n"
    "  --from YYYY-MM-DDTHH:MM, --to YYYY-MM-DDTHH:MM\n"
    "                      reporting period, both ends included (default: the whole archive)\n"
    "  --template PATH     report template (default: the standard template)\n"
    "  --lang ru|en        language of the report's texts (default ru)\n"
    "  --date-format FMT   date pattern with d, dd, M, MM, yy, yyyy (default: the locale's)\n"
    "  --description TEXT  device description for #descript\n"
    "  -o OUT              write to OUT instead of standard output\n"
    "  --overwrite         let -o replace an existing file\n";

report_period_choice take_report_options(std::vector<std::string>& args, report_setup& setup) {
    std::string kind = "hour", from, to, tmpl, lang = "ru", date_format, description;
    take_option(args, "kind", kind);
    const bool has_from = take_option(args, "from", from);
    const bool has_to = take_option(args, "to", to);
    take_option(args, "template", tmpl);
    take_option(args, "lang", lang);
    const bool has_format = take_option(args, "date-format", date_format);
    take_option(args, "description", description);
    setup.overwrite = take_flag(args, "overwrite");
    if (lang != "ru" && lang != "en") throw usage_error("--lang takes ru or en");
    const auto language = lang == "en" ? tavlar::language::english : tavlar::language::russian;
    setup.texts = std::make_unique<tavlar::builtin_texts>(language);
    setup.lang = language;
    tavlar::report_request& r = setup.request;
    r.kind = kind_of(kind);
    r.date_pattern = has_format ? date_format : locale_date_pattern();
    r.description = description;
    report_period_choice period;
    if (has_from) period.from = instant_of(from, "--from", 0, 0);
    if (has_to) period.to = instant_of(to, "--to", 23, 59);
    if (period.from && period.to && *period.from > *period.to)
        throw usage_error("--from " + from + " is later than --to " + to);

    if (!tmpl.empty()) {
        tavlar::template_load_result t = tavlar::load_template_file(tmpl);
        if (t.error == tavlar::template_load_error::cannot_open)
            throw std::runtime_error("cannot read the template " + tmpl + ": " + t.detail);
        if (t.error != tavlar::template_load_error::none)
            std::fprintf(stderr, "s5tool: %s: %s (the standard template is used)\n", tmpl.c_str(),
                         setup.texts->text(tavlar::template_error_text(t.error)).c_str());
        setup.tmpl = std::move(*t.loaded);
    }
    s5_change_language(language == tavlar::language::english ? 1 : 0);
    r.tmpl = &setup.tmpl;
    r.texts = setup.texts.get();
    return period;
}

std::unique_ptr<report_setup> read_report_setup(std::vector<std::string>& args) {
    auto setup = std::make_unique<report_setup>();
    const report_period_choice period = take_report_options(args, *setup);
    if (args.size() != 1) throw usage_error("give one archive file");

    install_message_printer(false);
    note_input(args[0]);
    const uint8_t slot = load_archive_slot(args[0]);
    setup->archive = tavlar::load_archive(slot);
    s5_free_data(slot);
    for (const tavlar::archive_message& m : setup->archive.messages)
        std::fprintf(stderr, "s5tool: %s: %s\n", m.caption.c_str(), setup->texts->text(m.text).c_str());
    if (!setup->archive.model_ok) throw std::runtime_error("the archive has no usable descriptors");

    const tavlar::time_range range = setup->archive.archive.archive_time_range(now_instant());
    setup->request.period = tavlar::period_between(period.from.value_or(range.first), period.to.value_or(range.last));
    return setup;
}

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
