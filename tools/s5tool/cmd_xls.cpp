// s5tool xls: the viewer's Excel reports of an archive file, standard or of
// type "Belarus", as an Excel 5 workbook or (OUT ending in ".xlsx") an Office
// Open XML workbook.
#include "base/strings.h"
#include "cmd_report.h"
#include "output_target.h"
#include "subcommand.h"
#include "xls_report.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace s5tool {
namespace {

// Starts with every archive off, so the list replaces the default choice instead of adding to it.
// "hour,day" sets just those two, and a repeated name does no harm.
tavlar::xls_archive_choice archives_of(const std::string& list) {
    tavlar::xls_archive_choice c{false, false, false, false};
    std::size_t pos = 0;
    // As the end is included, a trailing comma yields an empty name, which is refused; so is an
    // empty list.
    while (pos <= list.size()) {
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        const std::string name = list.substr(pos, comma - pos);
        if (name == "minute") c.minute = true;
        else if (name == "hour") c.hour = true;
        else if (name == "day") c.day = true;
        else if (name == "events") c.abnormal = true;
        else throw usage_error("--kinds takes minute, hour, day and events, separated by commas");
        pos = comma + 1;
    }
    return c;
}

// "YYYY-MM" or "YYYY-MM-DD" with every field present; the date is checked by the caller.
void parse_date(const std::string& text, bool with_day, const char* option, int& y, int& m, int& d) {
    // A character after the last field lands in tail and raises the count, which refuses the text.
    // The exact length additionally demands leading zeros: "2024-3" scans as two fields but has
    // six characters instead of seven.
    char tail = 0;
    const int n = with_day ? std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail)
                           : std::sscanf(text.c_str(), "%4d-%2d%c", &y, &m, &tail);
    const bool ok = n == (with_day ? 3 : 2) && text.size() == (with_day ? 10u : 7u);
    // A month alone is tested with day 1 and leaves d untouched; the && order means the date is
    // examined only once the shape is right.
    if (!ok || !tavlar::encode_date(y, m, with_day ? d : 1))
        throw usage_error(std::string(option) + (with_day ? " takes YYYY-MM-DD" : " takes YYYY-MM") +
                          " (a real date): " + text);
}

// Midnight at the start of the local day, as a day count without a time part.
double today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return tavlar::safe_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// The optionals let run_xls tell an option that was not given from one with a value, which it
// needs to refuse a month or day that does not fit the chosen report.
struct xls_args {
    report_cli report;
    std::string style = "standard", report_type = "period";
    std::optional<std::string> kinds, month, day;
};

void define(CLI::App& app, xls_args& a) {
    define_file_report(app, a.report);
    // Replaces the help text of the shared -o option, so define_file_report must have added it
    // first; get_option throws for a name it does not know.
    app.get_option("-o")->description(
        "the workbook (required): \".xls\" is added to a name without a dot; a name ending in \".xlsx\" gets an "
        "Office Open XML workbook; an existing OUT is replaced only with --overwrite, and only by a complete "
        "workbook; OUT is never the archive itself");
    app.add_option("--style", a.style,
                   "standard (default): a sheet per archive kind, by the template; belarus: readings, consumption "
                   "and abnormal times by day or hour")
        ->type_name("STYLE");
    add_optional(app, "--kinds", a.kinds, "standard style: minute, hour, day, events (default: all four)")
        ->type_name("LIST");
    app.add_option("--report", a.report_type,
                   "belarus style: period (--from/--to, default the whole archive), month (--month) or day (--day) "
                   "(default: period)")
        ->type_name("TYPE");
    add_optional(app, "--month", a.month,
                 "the belarus month report's month (default: the month before the archive's end)")
        ->type_name("YYYY-MM");
    add_optional(app, "--day", a.day, "the belarus day report's day (default: the first day of that month)")
        ->type_name("YYYY-MM-DD");
}

// Checks what it can from the command line before reading the archive. --month and --day come
// after it because they overwrite starting values taken from the archive's range, and the output
// is checked last, just before the writers are made.
int run_xls(xls_args& args) {
    const std::string& output = args.report.output;
    const std::string& style = args.style;
    const std::string& report = args.report_type;
    if (output.empty()) throw usage_error("give the workbook to write with -o OUT");
    if (style != "standard" && style != "belarus") throw usage_error("--style takes standard or belarus");
    if (names_a_folder(output)) throw usage_error("-o takes the workbook's file name, not a folder: " + output);
    tavlar::xls_report_options o;
    // Without --kinds the default choice of xls_report_options stays.
    if (args.kinds) o.archives = archives_of(*args.kinds);
    if (report == "period") o.period_type = tavlar::belarus_free_period;
    else if (report == "month") o.period_type = tavlar::belarus_month;
    else if (report == "day") o.period_type = tavlar::belarus_day;
    else throw usage_error("--report takes period, month or day");

    const auto setup = read_report_setup(args.report);
    const tavlar::loaded_archive& a = setup->archive;
    o.lang = setup->lang;
    o.table_text = tavlar::lang_text_in;
    o.request = setup->request;
    // Every serial that is zero or negative is passed on as the single value -1.
    o.serial = a.serial > 0 ? a.serial : -1;
    // The free period repeats the request's period, so --from and --to, or the archive's range in
    // their absence, also bound the belarus period report.
    o.free_start = o.request.period.start_instant();
    o.free_end = o.request.period.end_instant();
    // Month and day start where the viewer's period choices start.
    const tavlar::time_range range = a.archive.archive_time_range(today());
    const tavlar::period_choices initial = tavlar::initial_period_choices(range.first, range.last);
    // The month report and the day report keep separate years and months, both preset from the
    // same choice. --month therefore changes nothing in the day report's date, and --day nothing
    // in the month report's.
    o.month_year = o.day_year = initial.year;
    o.month = o.day_month = initial.month;
    o.day = initial.day;
    // parse_date wants a place for the day even when the text has none; a separate variable keeps
    // o.day out of it.
    int unused = 0;
    if (args.month) parse_date(*args.month, false, "--month", o.month_year, o.month, unused);
    if (args.day) parse_date(*args.day, true, "--day", o.day_year, o.day_month, o.day);
    // A date the chosen report does not use would silently give another report.
    if (args.month && (style != "belarus" || report != "month"))
        throw usage_error("--month belongs to --style belarus --report month");
    if (args.day && (style != "belarus" || report != "day"))
        throw usage_error("--day belongs to --style belarus --report day");
    // The final name is settled first, because a name without a dot gains ".xls": for "july" the
    // file to check is "july.xls", not "july".
    const std::string workbook = tavlar::xls_file_name(output);
    check_output(workbook, setup->overwrite);

    auto writers = tavlar::create_excel_writers();
    const tavlar::xls_report_result r = style == "belarus"
                                            ? tavlar::write_belarus_report(*writers, a, workbook, o)
                                            : tavlar::write_standard_workbook(*writers, a, workbook, o);
    // Notices are printed before the error is thrown, so they are not lost when the writing fails.
    for (const std::string& notice : r.notices) std::fprintf(stderr, "s5tool xls: %s\n", notice.c_str());
    if (!r.error.empty()) throw std::runtime_error(r.error);
    return 0;
}

const subcommand_registrar xls_command(cli_subcommand<xls_args>(
    "xls", "write the viewer's Excel report of an archive (.xls, or .xlsx)", define, run_xls));

} // namespace
} // namespace s5tool
