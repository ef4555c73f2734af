// Time and memory of the Excel reports of the largest image: the standard
// workbook of all three archive kinds at full depth plus the events, and the
// report of type "Belarus" over the whole hour archive; each as an Excel 5
// and as an Office Open XML workbook.
#include "../tests/tavlar/core/generated_archive.h"
#include "base/strings.h"
#include "xls_report.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// ru_maxrss is the process's high-water mark, in KiB on Linux, hence the division by 1024 to MiB.
// It never falls, so each figure printed also covers the peaks of the exports before it.
double peak_rss_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Gives the earliest start (first true) or the latest end (first false) of the hour archive. It
// scans the day blocks because each of them carries the hour cells of one day. Blocks not marked
// valid are passed over and the order of the rest does not matter. With no valid block the
// starting value comes back, 1e9 or -1e9.
double hour_archive_end(const tavlar::tarchive_g3& a, bool first) {
    double v = first ? 1e9 : -1e9;
    for (const day_block& b : a.days())
        if (b.valid) v = first ? std::min(v, tavlar::block_start(b)) : std::max(v, tavlar::block_end(b));
    return v;
}

} // namespace

int main(int argc, char** argv) {
    // A folder given as argument is used as it is; the default one carries the process id, so runs
    // at the same time do not write over each other's workbooks.
    const std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1])
                                               : std::filesystem::temp_directory_path() /
                                                     ("xls_report_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    s5sim::gen_options o;
    o.memory_code = 4;
    o.full = true;
    const tavlar::loaded_archive a = tavlar::test::archive_from_model(s5sim::make_model(o));
    const tavlar::builtin_texts texts(tavlar::language::russian);
    const tavlar::report_template tmpl;
    tavlar::xls_report_options opt;
    opt.table_text = tavlar::lang_text_in;
    const tavlar::time_range range = a.archive.archive_time_range(0);
    opt.request.period = tavlar::period_between(range.first, range.last);
    // The request keeps the addresses of tmpl and texts, so both must outlive every export below,
    // those of the deep archive included.
    opt.request.tmpl = &tmpl;
    opt.request.texts = &texts;
    opt.serial = a.serial;
    opt.free_start = hour_archive_end(a.archive, true);
    // Times are counted in days, so this steps back one whole day from the latest block end.
    opt.free_end = hour_archive_end(a.archive, false) - 1.0;
    std::printf("image: memory code 4, full; blocks minute %zu, hour %zu, day %zu; events %zu\n",
                a.archive.block_count(tavlar::archive_kind::minute), a.archive.block_count(tavlar::archive_kind::hour),
                a.archive.block_count(tavlar::archive_kind::day), a.events.size());
    std::printf("peak RSS before the exports: %.1f MiB\n", peak_rss_mib());
    auto writers = tavlar::create_excel_writers();
    for (const char* ext : {".xls", ".xlsx"}) {
        for (const bool belarus : {false, true}) {
            const std::string path = (dir / (std::string(belarus ? "belarus" : "standard") + ext)).string();
            double best = 1e9;
            // Each pass overwrites r, so the notices printed below are those of the last pass.
            tavlar::xls_report_result r;
            for (int i = 0; i < 3; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                r = belarus ? tavlar::write_belarus_report(*writers, a, path, opt)
                            : tavlar::write_standard_workbook(*writers, a, path, opt);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            std::printf("%-9s %-5s best of 3: %6.3f s  file %6.2f MiB  peak RSS %.1f MiB%s\n",
                        belarus ? "belarus" : "standard", ext, best,
                        static_cast<double>(std::filesystem::file_size(path)) / 1048576.0, peak_rss_mib(),
                        r.notices.empty() ? "" : "  (rows left out, see below)");
            for (const std::string& n : r.notices) std::printf("    %s\n", n.c_str());
        }
    }
    // The deepest hour archive the memory holds, for the report of type
    // "Belarus" over all of it (one row per day).
    s5sim::gen_options deep;
    deep.memory_code = 4;
    deep.full = true;
    deep.months = 24; // day rows read the day archive: it covers the whole period
    deep.hours = 1;
    tavlar::loaded_archive d;
    // Searches downwards in steps of 10 days and stops at the first depth accepted, which is
    // therefore the deepest to within 10 days: if 2000 and 1990 are refused and 1980 is built,
    // deep.days stays 1980 and is printed with the results. Only invalid_argument counts as a
    // refusal; another exception ends the run. The last depth tried is 40.
    for (deep.days = 2000; deep.days > 31; deep.days = static_cast<std::uint16_t>(deep.days - 10)) {
        try {
            d = tavlar::test::archive_from_model(s5sim::make_model(deep));
            break;
        } catch (const std::invalid_argument&) {
        }
    }
    // The same options now serve the deep archive: serial and free range are replaced, while the
    // period, template and texts set for the first image stay.
    opt.serial = d.serial;
    opt.free_start = hour_archive_end(d.archive, true);
    opt.free_end = hour_archive_end(d.archive, false) - 1.0;
    for (const char* ext : {".xls", ".xlsx"}) {
        const std::string path = (dir / (std::string("belarus_deep") + ext)).string();
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            tavlar::write_belarus_report(*writers, d, path, opt);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("belarus over the deepest hour archive (%u days) %-5s best of 3: %6.3f s  peak RSS %.1f MiB\n",
                    static_cast<unsigned>(deep.days), ext, best, peak_rss_mib());
    }
    // The workbooks are left in the folder, where they can be opened after the run.
    std::printf("files in %s\n", dir.c_str());
    return 0;
}
