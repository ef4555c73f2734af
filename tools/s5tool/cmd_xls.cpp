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

tavlar::xls_archive_choice archives_of(const std::string& list) {
    tavlar::xls_archive_choice c{false, false, false, false};
    std::size_t pos = 0;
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
    char tail = 0;
    const int n = with_day ? std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail)
                           : std::sscanf(text.c_str(), "%4d-%2d%c", &y, &m, &tail);
    const bool ok = n == (with_day ? 3 : 2) && text.size() == (with_day ? 10u : 7u);
    if (!ok || !tavlar::encode_date(y, m, with_day ? d : 1))
        throw usage_error(std::string(option) + (with_day ? " takes YYYY-MM-DD" : " takes YYYY-MM") +
                          " (a real date): " + text);
}

double today() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return tavlar::safe_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int run_xls(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string output, style = "standard", kinds, report = "period", month, day;
    if (!take_option(args, "o", output)) throw usage_error("give the workbook to write with -o OUT");
    take_option(args, "style", style);
    const bool has_kinds = take_option(args, "kinds", kinds);
    take_option(args, "report", report);
    const bool has_month = take_option(args, "month", month);
    const bool has_day = take_option(args, "day", day);
    if (style != "standard" && style != "belarus") throw usage_error("--style takes standard or belarus");
    if (names_a_folder(output)) throw usage_error("-o takes the workbook's file name, not a folder: " + output);
    tavlar::xls_report_options o;
    if (has_kinds) o.archives = archives_of(kinds);
    if (report == "period") o.period_type = tavlar::belarus_free_period;
    else if (report == "month") o.period_type = tavlar::belarus_month;
    else if (report == "day") o.period_type = tavlar::belarus_day;
    else throw usage_error("--report takes period, month or day");

    const auto setup = read_report_setup(args);
    const tavlar::loaded_archive& a = setup->archive;
    o.lang = setup->lang;
    o.table_text = tavlar::lang_text_in;
    o.request = setup->request;
    o.serial = a.serial > 0 ? a.serial : -1;
    o.free_start = o.request.period.start_instant();
    o.free_end = o.request.period.end_instant();
    // Month and day start where the viewer's period choices start.
    const tavlar::time_range range = a.archive.archive_time_range(today());
    const tavlar::period_choices initial = tavlar::initial_period_choices(range.first, range.last);
    o.month_year = o.day_year = initial.year;
    o.month = o.day_month = initial.month;
    o.day = initial.day;
    int unused = 0;
    if (has_month) parse_date(month, false, "--month", o.month_year, o.month, unused);
    if (has_day) parse_date(day, true, "--day", o.day_year, o.day_month, o.day);
    // A date the chosen report does not use would silently give another report.
    if (has_month && (style != "belarus" || report != "month"))
        throw usage_error("--month belongs to --style belarus --report month");
    if (has_day && (style != "belarus" || report != "day"))
        throw usage_error("--day belongs to --style belarus --report day");
    const std::string workbook = tavlar::xls_file_name(output);
    check_output(workbook, setup->overwrite);

    auto writers = tavlar::create_excel_writers();
    const tavlar::xls_report_result r = style == "belarus"
                                            ? tavlar::write_belarus_report(*writers, a, workbook, o)
                                            : tavlar::write_standard_workbook(*writers, a, workbook, o);
    for (const std::string& notice : r.notices) std::fprintf(stderr, "s5tool xls: %s\n", notice.c_str());
    if (!r.error.empty()) throw std::runtime_error(r.error);
    return 0;
}

const subcommand_registrar xls_command({
    "xls",
    "write the viewer's Excel report of an archive (.xls, or .xlsx)",
    std::string("xls FILE -o OUT [--style standard|belarus] [--kinds LIST] [--report period|month|day]\n"
                "    [--month YYYY-MM] [--day YYYY-MM-DD] [options]\n") +
        report_options_usage +
        "  -o OUT              the workbook: \".xls\" is added to a name without a dot;\n"
        "                      a name ending in \".xlsx\" gets an Office Open XML workbook;\n"
        "                      an existing OUT is replaced only with --overwrite, and only by a\n"
        "                      complete workbook; OUT is never the archive itself\n"
        "  --style STYLE       standard (default): a sheet per archive kind, by the template;\n"
        "                      belarus: readings, consumption and abnormal times by day or hour\n"
        "  --kinds LIST        standard style: minute, hour, day, events (default: all four)\n"
        "  --report TYPE       belarus style: period (--from/--to, default the whole archive),\n"
        "                      month (--month) or day (--day) (default: period)\n"
        "  --month YYYY-MM, --day YYYY-MM-DD\n"
        "                      default: the month before the archive's end, and its first day\n",
    run_xls,
});

} // namespace
} // namespace s5tool
