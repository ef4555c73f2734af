// What the viewer's "Meter history" window waits for: a year of one meter's
// minute readings (with its hours and days) read from a SQLite store into the
// viewer's model, and the first views the document builds from it. Each read
// runs several times, as the window does it (a connection of its own, opened
// for reading); the best run and the median are printed beside the target.
//
//     history_read_bench [--db PATH] [--keep] [--runs N]
// Without --db a new SQLite file in a temporary folder is used (removed at the
// end unless --keep).
#include "bench_clock.h"
#include "history_year.h"
#include "date_time.h"
#include "history_reads.h"
#include "history_store.h"
#include "report_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tavlar;
using bench::clock_type;
using bench::cpu_ms;
using bench::ms_since;

namespace {

constexpr std::int32_t serial = 777;

struct timing {
    double best_wall = 0, median_wall = 0, best_cpu = 0;
};

timing measure(int runs, const std::function<void()>& work) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock_type::now();
        const double c0 = cpu_ms();
        work();
        wall.push_back(ms_since(t0));
        cpu.push_back(cpu_ms() - c0);
    }
    std::sort(wall.begin(), wall.end());
    return {wall.front(), wall[wall.size() / 2], *std::min_element(cpu.begin(), cpu.end())};
}

void print(const char* what, const timing& t, double target) {
    std::printf("%s: best %.1f ms wall (median %.1f, %.1f ms processor); target under %.0f ms: %s\n", what,
                t.best_wall, t.median_wall, t.best_cpu, target, t.best_wall < target ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    std::string location;
    bool keep = false;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) location = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc && std::atoi(argv[i + 1]) > 0) runs = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: history_read_bench [--db PATH] [--keep] [--runs N]\n");
            return 2;
        }
    }
    fs::path temporary;
    if (location.empty()) {
        temporary = fs::temp_directory_path() / ("surel-history-read-" + std::to_string(::getpid()));
        fs::create_directories(temporary);
        location = (temporary / "history.sqlite").string();
    }
    {
        const auto t0 = clock_type::now();
        bench::fill_history_year(location, serial);
        std::printf("filled: 12 monthly downloads, a year of minutes (%.0f ms)\n", ms_since(t0));
    }

    std::size_t meter_count = 0;
    const timing listed = measure(runs, [&] { meter_count = history::list_known_meters(location).size(); });
    std::printf("meters listed: %zu\n", meter_count);
    print("the meters of the store listed", listed, 5);

    history::history_view_request request;
    request.serial = serial;
    request.from = *encode_date(2008, 1, 1);
    request.to = *encode_date(2008, 12, 31) + safe_time(23, 59, 0);
    history::history_view view;
    const timing year = measure(runs, [&] { view = history::read_history_view(location, request); });
    std::printf("a year of all kinds: %zu minute, %zu hour, %zu day blocks\n", view.archive.archive.hours().size(),
                view.archive.archive.days().size(), view.archive.archive.months().size());
    print("a year of all kinds read into the viewer's model", year, 100);

    const builtin_texts texts(language::russian);
    const report_template tmpl;
    for (archive_kind kind : {archive_kind::hour, archive_kind::minute}) {
        report_request r;
        r.kind = kind;
        r.period = view.period;
        r.tmpl = &tmpl;
        r.texts = &texts;
        const auto t3 = clock_type::now();
        const table_report report = make_table_report(view.archive, r);
        std::printf("%s report of the year (the document's rebuild): %zu rows%s in %.0f ms\n",
                    kind == archive_kind::hour ? "hour" : "minute", report.table.rows.size(),
                    report.table.truncated ? " (cut)" : "", ms_since(t3));
    }
    std::printf("store size: %.1f MB\n", double(fs::file_size(location)) / 1e6);
    if (!temporary.empty() && !keep) fs::remove_all(temporary);
    return 0;
}
