// s5tool history: the meter history store — import archives into it, list its
// meters, print reports, gaps, conflicts and readings from it.
#include "cmd_report.h"
#include "history_gaps.h"
#include "history_files.h"
#include "history_model.h"
#include "history_settings.h"
#include "history_time.h"
#include "number_text.h"
#include "reading_json.h"
#include "subcommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace s5tool {
namespace {

using namespace tavlar::history;
namespace fs = std::filesystem;

// Only import and a new description write; the other actions open the store
// for reading, so they change nothing and never wait for an importer.
std::unique_ptr<history_store> open_store(std::vector<std::string>& args, db_access access = db_access::read) {
    std::string db;
    const bool given = take_option(args, "db", db);
    return std::make_unique<history_store>(history_location(given ? std::optional(db) : std::nullopt), access);
}

std::int32_t take_serial(std::vector<std::string>& args) {
    std::string text;
    if (!take_option(args, "serial", text)) throw usage_error("give the meter: --serial N");
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value > 0 && value <= 0xFFFFFF) return static_cast<std::int32_t>(value);
    } catch (const std::exception&) {
    }
    throw usage_error("--serial takes a serial number 1..16777215");
}

void no_more(const std::vector<std::string>& args) {
    if (!args.empty()) throw usage_error("unexpected argument \"" + args.front() + "\"");
}

// The files of the arguments: a folder stands for the regular files in it, by name.
std::vector<std::string> archive_paths(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& a : args) {
        if (!fs::is_directory(a)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> inside;
        for (const fs::directory_entry& e : fs::directory_iterator(a)) {
            const std::string name = e.path().filename().string();
            if (!e.is_regular_file() || name.rfind("history.sqlite", 0) == 0) continue;
            const std::string ext = e.path().extension().string();
            if (ext == ".ss5" || ext == ".bin" || ext == ".img") inside.push_back(e.path().string());
        }
        std::sort(inside.begin(), inside.end());
        out.insert(out.end(), inside.begin(), inside.end());
    }
    return out;
}

int run_import(std::vector<std::string>& args) {
    std::string lang = "en";
    take_option(args, "lang", lang);
    if (lang != "en" && lang != "ru") throw usage_error("--lang takes en or ru");
    const auto language = lang == "en" ? tavlar::language::english : tavlar::language::russian;
    const auto store = open_store(args, db_access::write);
    const std::vector<std::string> paths = archive_paths(args);
    if (paths.empty()) throw usage_error("give archive files or folders");
    int failed = 0;
    std::int64_t conflicts = 0;
    std::printf("history: %s\n", store->db().location().c_str());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        try {
            const import_result r = import_file(*store, paths[i], language);
            conflicts += r.conflicts;
            std::printf("[%zu/%zu] %s: %s\n", i + 1, paths.size(), paths[i].c_str(), import_summary(r).c_str());
        } catch (const std::exception& e) {
            ++failed;
            std::printf("[%zu/%zu] %s: not imported\n", i + 1, paths.size(), paths[i].c_str());
            std::fprintf(stderr, "s5tool history import: %s\n", e.what());
        }
        std::fflush(stdout);
    }
    if (conflicts)
        std::fprintf(stderr, "s5tool history import: %lld readings differ from the stored ones and were kept as "
                             "conflicts (s5tool history conflicts --serial N)\n",
                     static_cast<long long>(conflicts));
    return failed ? 1 : 0;
}

// The meters whose latest download was imported more than DAYS days ago.
int print_stale(history_store& store, const std::string& days_text) {
    long days = -1;
    try {
        std::size_t used = 0;
        days = std::stol(days_text, &used);
        if (used != days_text.size()) days = -1;
    } catch (const std::exception&) {
    }
    if (days < 0 || days > 36500) throw usage_error("--stale takes whole days 0..36500");
    // The stored times are UTC ISO 8601 text, so they compare as text.
    const std::string cutoff = utc_now_text(std::int64_t(days) * 86400);
    for (const auto& [serial, last] : store.last_imports())
        if (last < cutoff)
            std::printf("meter %d  %s  last read %s\n", serial, store.description(serial).c_str(), last.c_str());
    return 0;
}

int run_meters(std::vector<std::string>& args) {
    std::string description;
    const bool describe = take_option(args, "description", description);
    const auto store = open_store(args, describe ? db_access::write : db_access::read);
    if (describe) {
        const std::int32_t serial = take_serial(args);
        no_more(args);
        store->set_description(serial, description);
        return 0;
    }
    std::string stale;
    if (take_option(args, "stale", stale)) {
        no_more(args);
        return print_stale(*store, stale);
    }
    no_more(args);
    for (const meter_summary& m : store->meters()) {
        std::printf("meter %d  %s\n  downloads %lld, conflicts %lld\n", m.serial, m.description.c_str(),
                    static_cast<long long>(m.downloads), static_cast<long long>(m.conflicts));
        for (auto kind : {tavlar::archive_kind::minute, tavlar::archive_kind::hour, tavlar::archive_kind::day}) {
            const int k = static_cast<int>(kind);
            if (!m.readings[k]) continue;
            std::printf("  %-6s %8lld readings  %s .. %s\n", kind_name(kind), static_cast<long long>(m.readings[k]),
                        minute_text(*m.first[k]).c_str(), minute_text(*m.last[k]).c_str());
        }
    }
    return 0;
}

int run_report(std::vector<std::string>& args) {
    std::string output;
    take_option(args, "o", output);
    const auto store = open_store(args);
    const std::int32_t serial = take_serial(args);
    const bool has_description = std::find_if(args.begin(), args.end(), [](const std::string& a) {
                                     return a.rfind("--description", 0) == 0;
                                 }) != args.end();
    report_setup setup;
    const report_period_choice period = take_report_options(args, setup);
    no_more(args);
    history_view_request request;
    request.serial = serial;
    request.from = period.from;
    request.to = period.to;
    for (int k = 0; k < 3; ++k) request.kinds[k] = k == static_cast<int>(setup.request.kind);
    request.events = false;
    history_view view = load_history_view(*store, request);
    setup.request.period = view.period;
    if (!has_description) setup.request.description = view.description;
    setup.archive = std::move(view.archive);
    const tavlar::table_report report = tavlar::make_table_report(setup.archive, setup.request);
    if (report.table.truncated)
        std::fprintf(stderr, "s5tool history report: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    emit_lines(report.lines, output, setup.overwrite);
    return 0;
}

// --from and --to as minute instants (the whole stored range of the kind by default).
struct minute_range {
    std::int64_t from = 0, to = 0;
};

// Refuses a meter with no readings of the kind, and --from after --to.
minute_range take_range(std::vector<std::string>& args, history_store& store, std::int32_t serial,
                        tavlar::archive_kind kind) {
    std::string from, to;
    const bool has_from = take_option(args, "from", from), has_to = take_option(args, "to", to);
    minute_range r;
    if (has_from) r.from = minute_of(instant_of(from, "--from", 0, 0));
    if (has_to) r.to = minute_of(instant_of(to, "--to", 23, 59));
    if (has_from && has_to && r.from > r.to) throw usage_error("--from " + from + " is later than --to " + to);
    const auto stored = store.reading_range(serial, kind);
    if (!stored)
        throw std::runtime_error("the history holds no " + std::string(kind_name(kind)) + " readings of meter " +
                                 std::to_string(serial));
    if (!has_from) r.from = stored->first;
    if (!has_to) r.to = stored->second;
    return r;
}

tavlar::archive_kind take_kind(std::vector<std::string>& args, const char* fallback) {
    std::string kind = fallback;
    take_option(args, "kind", kind);
    return kind_of(kind);
}

int run_gaps(std::vector<std::string>& args) {
    std::string output;
    take_option(args, "o", output);
    const bool overwrite = take_flag(args, "overwrite");
    const auto store = open_store(args);
    const std::int32_t serial = take_serial(args);
    const tavlar::archive_kind kind = take_kind(args, "hour");
    const minute_range range = take_range(args, *store, serial, kind);
    no_more(args);
    std::vector<std::string> lines;
    std::vector<reading_mark> marks;
    for (const stored_reading& r : store->readings(serial, kind, range.from, range.to))
        marks.push_back({r.at, r.flags});
    const std::vector<gap> gaps = find_gaps(kind, range.from, range.to, marks);
    lines.push_back("# meter " + std::to_string(serial) + ", " + kind_name(kind) + " archive, " +
                    minute_text(range.from) + " .. " + minute_text(range.to) + ": " + std::to_string(gaps.size()) +
                    " gaps");
    for (const gap& g : gaps)
        lines.push_back(iso_minute_text(g.from) + " " + iso_minute_text(g.to) + " " + std::to_string(g.units) + " " +
                        (g.reason == gap_reason::no_data ? "no-data" : "never-read"));
    emit_lines(lines, output, overwrite);
    return 0;
}

std::string number(double v) { return tavlar::fixed_point_text(v, 3); }

int run_export(std::vector<std::string>& args) {
    std::string output, format;
    take_option(args, "o", output);
    const bool overwrite = take_flag(args, "overwrite");
    if (!take_option(args, "format", format) || (format != "csv" && format != "json"))
        throw usage_error("--format takes csv or json");
    const auto store = open_store(args);
    const std::int32_t serial = take_serial(args);
    const tavlar::archive_kind kind = take_kind(args, "hour");
    const minute_range range = take_range(args, *store, serial, kind);
    no_more(args);
    const std::vector<stored_reading> readings = store->readings(serial, kind, range.from, range.to);
    std::vector<std::string> lines;
    if (format == "csv") {
        lines.push_back("time,reading,flags,value,unit,download");
        for (const stored_reading& r : readings)
            lines.push_back(iso_minute_text(r.at) + "," + std::to_string(r.reading) + "," + std::to_string(r.flags) +
                            "," + number(r.value) + "," + r.unit + "," + std::to_string(r.download_id));
    } else {
        nlohmann::ordered_json doc;
        doc["serial"] = serial;
        doc["kind"] = kind_name(kind);
        doc["readings"] = nlohmann::ordered_json::array();
        for (const stored_reading& r : readings) {
            nlohmann::ordered_json j = reading_json(r);
            j["download"] = r.download_id;
            doc["readings"].push_back(std::move(j));
        }
        lines.push_back(doc.dump(2));
    }
    emit_lines(lines, output, overwrite);
    return 0;
}

int run_conflicts(std::vector<std::string>& args) {
    const auto store = open_store(args);
    const std::int32_t serial = take_serial(args);
    no_more(args);
    const auto conflicts = store->conflicts(serial);
    std::printf("# meter %d: %zu conflicts (kind time: stored reading/flags [download] vs offered)\n", serial,
                conflicts.size());
    for (const stored_conflict& c : conflicts)
        std::printf("%s %s: %d/%u [%lld] vs %d/%u [%lld]\n", kind_name(c.kind), iso_minute_text(c.stored.at).c_str(),
                    c.stored.reading, c.stored.flags, static_cast<long long>(c.stored.download_id), c.offered.reading,
                    c.offered.flags, static_cast<long long>(c.offered.download_id));
    return 0;
}

int run_history(const std::vector<std::string>& in) {
    if (in.empty()) throw usage_error("give an action: import, meters, report, gaps, export or conflicts");
    std::vector<std::string> args(in.begin() + 1, in.end());
    const std::string& action = in.front();
    if (action == "import") return run_import(args);
    if (action == "meters") return run_meters(args);
    if (action == "report") return run_report(args);
    if (action == "gaps") return run_gaps(args);
    if (action == "export") return run_export(args);
    if (action == "conflicts") return run_conflicts(args);
    throw usage_error("unknown action \"" + action + "\"");
}

const subcommand_registrar history_command({
    "history",
    "the meter history: every archive read, merged into one store",
    std::string("history ACTION [--db PATH|postgresql://...] ...\n"
                "  history import [--lang en|ru] FILE|FOLDER...   merge archive files (.ss5) or raw images (.bin, .img)\n"
                "  history meters [--serial N --description TEXT]\n"
                "  history meters --stale DAYS         the meters whose last read is older than DAYS days\n"
                "  history report --serial N [options] [-o OUT]   the text report over the merged history\n"
                "  history gaps --serial N [--kind K] [--from T] [--to T] [-o OUT [--overwrite]]\n"
                "  history export --serial N [--kind K] --format csv|json [--from T] [--to T] [-o OUT [--overwrite]]\n"
                "  history conflicts --serial N\n"
                "  --db WHERE          an SQLite file or a postgresql:// URI (default: the setting\n"
                "                      \"history_db\", else history.sqlite in the archive folder)\n"
                "Report options (FILE aside, as for s5tool report):\n") +
        report_options_usage,
    run_history,
});

} // namespace
} // namespace s5tool
