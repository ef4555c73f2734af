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

// What the actions take; each action defines the options it uses.
struct history_args {
    // The subcommands that define creates. run_history asks each one whether it was parsed, so
    // define must have run first. The underscore in export_ is there because export is a C++
    // keyword.
    CLI::App *import = nullptr, *meters = nullptr, *report = nullptr, *gaps = nullptr, *export_ = nullptr,
             *conflicts = nullptr;
    // Optional, so an option left out differs from one given as empty text. An empty --description
    // is still a request to store a description.
    std::optional<std::string> db, serial, description, stale;
    // format has no default. Left empty it fails the check in run_export, so an export has to name
    // csv or json.
    std::string lang = "en", format;
    std::vector<std::string> paths;
    report_cli shown; // report, gaps and export: kind, period, output
};

// Only import and a new description write; the other actions open the store
// for reading, so they change nothing and never wait for an importer.
std::unique_ptr<history_store> open_store(const history_args& a, db_access access = db_access::read) {
    return std::make_unique<history_store>(history_location(a.db), access);
}

std::int32_t serial_of(const history_args& a) {
    // The option is not marked as required in the parser, so each action that needs a meter calls
    // this and gets the same message. The upper limit 0xFFFFFF is 16777215, which fits an int32_t,
    // so the cast loses nothing.
    if (!a.serial) throw usage_error("give the meter: --serial N");
    return static_cast<std::int32_t>(
        whole_number(*a.serial, 1, 0xFFFFFF, "--serial takes a serial number 1..16777215"));
}

// The files of the arguments: a folder stands for the regular files in it, by name.
std::vector<std::string> archive_paths(const std::vector<std::string>& args) {
    // The order of the arguments is kept and only the files within one folder are sorted. A file
    // that is named directly and also lies in a named folder appears twice.
    std::vector<std::string> out;
    for (const std::string& a : args) {
        // Anything that is not a folder goes through unchecked, whatever its extension. A path
        // that does not exist also lands here, and its failure is then reported for that file in
        // run_import.
        if (!fs::is_directory(a)) {
            out.push_back(a);
            continue;
        }
        std::vector<std::string> inside;
        // The iterator does not enter subfolders and gives the entries in no particular order,
        // which is why the names are sorted afterwards.
        for (const fs::directory_entry& e : fs::directory_iterator(a)) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 is a "starts with" test. It passes over the store and files
            // named after it, so "history.sqlite.bin" is skipped in spite of its extension.
            if (!e.is_regular_file() || name.rfind("history.sqlite", 0) == 0) continue;
            const std::string ext = e.path().extension().string();
            // The comparison is case-sensitive: "a.ss5" is taken from a folder and "a.SS5" is not.
            if (ext == ".ss5" || ext == ".bin" || ext == ".img") inside.push_back(e.path().string());
        }
        std::sort(inside.begin(), inside.end());
        out.insert(out.end(), inside.begin(), inside.end());
    }
    return out;
}

// Imports the files one after another into a single open store. The exit status is 1 if at least
// one file failed, while conflicts alone leave it at 0.
int run_import(const history_args& a) {
    const auto language = a.lang == "en" ? tavlar::language::english : tavlar::language::russian;
    const auto store = open_store(a, db_access::write);
    const std::vector<std::string> paths = archive_paths(a.paths);
    // run_history has already refused an empty argument list, so this catches folders in which no
    // archive file was found.
    if (paths.empty()) throw usage_error("give archive files or folders");
    int failed = 0;
    std::int64_t conflicts = 0;
    std::printf("history: %s\n", store->db().location().c_str());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The try block covers one file only, so a file that cannot be imported is counted and
        // reported and the loop goes on with the next.
        try {
            const import_result r = import_file(*store, paths[i], language);
            conflicts += r.conflicts;
            std::printf("[%zu/%zu] %s: %s\n", i + 1, paths.size(), paths[i].c_str(), import_summary(r).c_str());
        } catch (const std::exception& e) {
            ++failed;
            std::printf("[%zu/%zu] %s: not imported\n", i + 1, paths.size(), paths[i].c_str());
            std::fprintf(stderr, "s5tool history import: %s\n", e.what());
        }
        // stdout is usually buffered when it goes to a file or pipe. Flushing after each file
        // shows progress at once and keeps it in step with the errors on stderr.
        std::fflush(stdout);
    }
    if (conflicts)
        std::fprintf(stderr, "s5tool history import: %lld readings differ from the stored ones and were kept as "
                             "conflicts (s5tool history conflicts --serial N)\n",
                     static_cast<long long>(conflicts));
    return failed ? 1 : 0;
}

long stale_days(const std::string& text) { return whole_number(text, 0, 36500, "--stale takes whole days 0..36500"); }

// The meters whose latest download was imported more than DAYS days ago.
int print_stale(history_store& store, long days) {
    // The stored times are UTC ISO 8601 text, so they compare as text.
    const std::string cutoff = utc_now_text(std::int64_t(days) * 86400);
    for (const auto& [serial, last] : store.last_imports())
        if (last < cutoff)
            std::printf("meter %d  %s  last read %s\n", serial, store.description(serial).c_str(), last.c_str());
    return 0;
}

// Does one of three things: stores a description, lists the stale meters, or lists all meters with
// their counts. The parser keeps --stale and --description apart, so the order of the branches
// does not hide a request.
int run_meters(const history_args& a) {
    const bool describe = a.description.has_value();
    // Command-line mistakes are found before the store is opened.
    const std::int32_t serial = describe ? serial_of(a) : 0;
    const long stale = a.stale ? stale_days(*a.stale) : 0;
    // Write access is asked for only when a description is to be stored.
    const auto store = open_store(a, describe ? db_access::write : db_access::read);
    if (describe) {
        store->set_description(serial, *a.description);
        return 0;
    }
    if (a.stale) return print_stale(*store, stale);
    for (const meter_summary& m : store->meters()) {
        std::printf("meter %d  %s\n  downloads %lld, conflicts %lld\n", m.serial, m.description.c_str(),
                    static_cast<long long>(m.downloads), static_cast<long long>(m.conflicts));
        // The kind's numeric value is the index into readings, first and last, so the printing
        // order here is independent of the storage order.
        for (auto kind : {tavlar::archive_kind::minute, tavlar::archive_kind::hour, tavlar::archive_kind::day}) {
            const int k = static_cast<int>(kind);
            // A kind without readings is skipped before first and last are dereferenced, as they
            // are looked at only when there is something to show.
            if (!m.readings[k]) continue;
            std::printf("  %-6s %8lld readings  %s .. %s\n", kind_name(kind), static_cast<long long>(m.readings[k]),
                        minute_text(*m.first[k]).c_str(), minute_text(*m.last[k]).c_str());
        }
    }
    return 0;
}

// Uses the same report builder as a report on a single archive. The options fill a report_setup,
// and the archive in it comes from the merged history instead of a file.
int run_report(const history_args& a) {
    const std::int32_t serial = serial_of(a);
    report_setup setup;
    // Fills in setup and returns the chosen period separately, because the period first has to go
    // into the history request.
    const report_period_choice period = apply_report_options(a.shown, setup);
    const auto store = open_store(a);
    history_view_request request;
    request.serial = serial;
    request.from = period.from;
    request.to = period.to;
    // Switches on exactly one of the three kinds, the one being reported, so the others are not
    // requested.
    for (int k = 0; k < 3; ++k) request.kinds[k] = k == static_cast<int>(setup.request.kind);
    request.events = false;
    history_view view = load_history_view(*store, request);
    // The view's period replaces whatever setup held, so the report covers the period the archive
    // was loaded for.
    setup.request.period = view.period;
    // A description given on the command line wins over the one that came with the history.
    if (!a.shown.description) setup.request.description = view.description;
    // The archive is moved out last, after period and description were taken from the view. It has
    // to be in setup before the report is made from it.
    setup.archive = std::move(view.archive);
    const tavlar::table_report report = tavlar::make_table_report(setup.archive, setup.request);
    if (report.table.truncated)
        std::fprintf(stderr, "s5tool history report: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    emit_lines(report.lines, a.shown.output, setup.overwrite);
    return 0;
}

// --from and --to as minute instants (the whole stored range of the kind by default).
struct minute_range {
    std::int64_t from = 0, to = 0;
};

// Refuses a meter with no readings of the kind, and --from after --to.
minute_range range_of(const history_args& a, history_store& store, std::int32_t serial, tavlar::archive_kind kind) {
    const report_period_choice period = period_of(a.shown);
    minute_range r;
    if (period.from) r.from = minute_of(*period.from);
    if (period.to) r.to = minute_of(*period.to);
    // Asked even when both ends were given, because its empty result is how a meter without
    // readings of this kind is recognised.
    const auto stored = store.reading_range(serial, kind);
    if (!stored)
        throw std::runtime_error("the history holds no " + std::string(kind_name(kind)) + " readings of meter " +
                                 std::to_string(serial));
    // Each end is filled in separately. With only --from given, the range runs from that minute to
    // the last stored reading.
    if (!period.from) r.from = stored->first;
    if (!period.to) r.to = stored->second;
    return r;
}

// Compares the stored readings with the whole range and writes one line per gap after a heading.
// Finding no gaps is a normal result: the heading then says 0 and the status is 0.
int run_gaps(const history_args& a) {
    const std::int32_t serial = serial_of(a);
    const tavlar::archive_kind kind = kind_of(a.shown.kind);
    const auto store = open_store(a);
    const minute_range range = range_of(a, *store, serial, kind);
    std::vector<std::string> lines;
    std::vector<reading_mark> marks;
    // The search needs only the time and flags of each reading, so the values are left behind.
    for (const stored_reading& r : store->readings(serial, kind, range.from, range.to))
        marks.push_back({r.at, r.flags});
    const std::vector<gap> gaps = find_gaps(kind, range.from, range.to, marks);
    lines.push_back("# meter " + std::to_string(serial) + ", " + kind_name(kind) + " archive, " +
                    minute_text(range.from) + " .. " + minute_text(range.to) + ": " + std::to_string(gaps.size()) +
                    " gaps");
    // Four fields separated by spaces: start, end, length in units and reason. Every reason other
    // than no_data is written as never-read.
    for (const gap& g : gaps)
        lines.push_back(iso_minute_text(g.from) + " " + iso_minute_text(g.to) + " " + std::to_string(g.units) + " " +
                        (g.reason == gap_reason::no_data ? "no-data" : "never-read"));
    emit_lines(lines, a.shown.output, a.shown.overwrite);
    return 0;
}

std::string number(double v) { return tavlar::fixed_point_text(v, 3); }

int run_export(const history_args& a) {
    const std::string& format = a.format;
    // Checked before the store is opened, and it also catches a missing --format, which arrives as
    // empty text.
    if (format != "csv" && format != "json") throw usage_error("--format takes csv or json");
    const std::int32_t serial = serial_of(a);
    const tavlar::archive_kind kind = kind_of(a.shown.kind);
    const auto store = open_store(a);
    const minute_range range = range_of(a, *store, serial, kind);
    const std::vector<stored_reading> readings = store->readings(serial, kind, range.from, range.to);
    std::vector<std::string> lines;
    if (format == "csv") {
        // The header is written even if the range holds no readings, so an empty export is still a
        // CSV file with named columns.
        lines.push_back("time,reading,flags,value,unit,download");
        for (const stored_reading& r : readings)
            lines.push_back(iso_minute_text(r.at) + "," + std::to_string(r.reading) + "," + std::to_string(r.flags) +
                            "," + number(r.value) + "," + r.unit + "," + std::to_string(r.download_id));
    } else {
        // ordered_json keeps the keys in the order they are added, so serial and kind come before
        // the long list of readings.
        nlohmann::ordered_json doc;
        doc["serial"] = serial;
        doc["kind"] = kind_name(kind);
        // Created explicitly so that a range without readings gives an empty array and not a
        // missing key.
        doc["readings"] = nlohmann::ordered_json::array();
        for (const stored_reading& r : readings) {
            nlohmann::ordered_json j = reading_json(r);
            j["download"] = r.download_id;
            doc["readings"].push_back(std::move(j));
        }
        // The whole document goes in as one element with its line breaks inside, unlike the CSV
        // branch, which adds one element per reading.
        lines.push_back(doc.dump(2));
    }
    emit_lines(lines, a.shown.output, a.shown.overwrite);
    return 0;
}

int run_conflicts(const history_args& a) {
    const std::int32_t serial = serial_of(a);
    const auto store = open_store(a);
    const auto conflicts = store->conflicts(serial);
    // The heading explains the columns and is printed even for zero conflicts. In each line the
    // time is that of the stored reading, followed by the stored and then the offered values.
    std::printf("# meter %d: %zu conflicts (kind time: stored reading/flags [download] vs offered)\n", serial,
                conflicts.size());
    for (const stored_conflict& c : conflicts)
        std::printf("%s %s: %d/%u [%lld] vs %d/%u [%lld]\n", kind_name(c.kind), iso_minute_text(c.stored.at).c_str(),
                    c.stored.reading, c.stored.flags, static_cast<long long>(c.stored.download_id), c.offered.reading,
                    c.offered.flags, static_cast<long long>(c.offered.download_id));
    return 0;
}

// Creates the subcommands and keeps their pointers in a for run_history. Both lambdas capture by
// reference, which holds because they are called only while define runs.
void define(CLI::App& app, history_args& a) {
    // Every action names its store the same way.
    auto action = [&app, &a](const char* name, const char* description) {
        CLI::App* sub = app.add_subcommand(name, description);
        add_optional(*sub, "--db", a.db,
                     "an SQLite file or a postgresql:// URI (default: the setting \"history_db\", else "
                     "history.sqlite in the archive folder)")
            ->type_name("WHERE");
        return sub;
    };
    // Returns the option so that the caller can attach further conditions, as the meters action
    // does.
    auto serial = [&a](CLI::App* sub) {
        return add_optional(*sub, "--serial", a.serial, "the meter's serial number 1..16777215")->type_name("N");
    };

    a.import = action("import", "merge archive files (.ss5) or raw images (.bin, .img), or the ones in a folder");
    // Not marked as required here; run_history reports the missing paths with its own message.
    a.import->add_option("paths", a.paths, "archive files, or folders holding them")->type_name("FILE|FOLDER");
    a.import->add_option("--lang", a.lang, "language of the messages (default en)")->check(CLI::IsMember({"en", "ru"}));

    a.meters = action("meters", "list the meters in the history, or describe one");
    auto* describe =
        add_optional(*a.meters, "--description", a.description, "store TEXT as the description of the meter --serial N")
            ->type_name("TEXT");
    // Ties --serial to --description in one direction: a serial number alone is refused by the
    // parser. The other direction, a description without a serial number, is caught by serial_of
    // in run_meters.
    serial(a.meters)->needs(describe);
    add_optional(*a.meters, "--stale", a.stale, "only the meters whose last read is older than DAYS days")
        ->type_name("DAYS")
        ->excludes(describe);

    a.report = action("report", "the text report over the merged history");
    serial(a.report);
    add_report_options(*a.report, a.shown);

    a.gaps = action("gaps", "the missing periods of one archive kind");
    serial(a.gaps);
    add_period_options(*a.gaps, a.shown);
    add_output_options(*a.gaps, a.shown);

    a.export_ = action("export", "the stored readings as CSV or JSON");
    serial(a.export_);
    add_period_options(*a.export_, a.shown);
    a.export_->add_option("--format", a.format, "csv or json")->type_name("FORMAT");
    add_output_options(*a.export_, a.shown);

    a.conflicts = action("conflicts", "the readings offered that differ from the stored ones");
    serial(a.conflicts);
}

// Dispatches on the subcommand that the parser met. If none was given, all tests fail and the
// closing error lists the possible actions.
int run_history(history_args& a) {
    if (a.import->parsed()) {
        // Tested before run_import, which opens the store for writing before it looks at the
        // paths.
        if (a.paths.empty()) throw usage_error("give archive files or folders");
        return run_import(a);
    }
    if (a.meters->parsed()) return run_meters(a);
    if (a.report->parsed()) return run_report(a);
    if (a.gaps->parsed()) return run_gaps(a);
    if (a.export_->parsed()) return run_export(a);
    if (a.conflicts->parsed()) return run_conflicts(a);
    throw usage_error("give an action: import, meters, report, gaps, export or conflicts");
}

const subcommand_registrar history_command(cli_subcommand<history_args>(
    "history", "the meter history: every archive read, merged into one store", define, run_history,
    "\"s5tool history ACTION --help\" shows the options of an action."));

} // namespace
} // namespace s5tool
