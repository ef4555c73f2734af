// The meter history at the size of a long-served site: 100 downloads of the
// largest image of one meter, each overlapping the previous one by half (of
// the hour archive), merged into a store; then the hour report of the last
// year from it. Prints the import times, the report time and the store size.
//
//     history_bench [--db LOCATION] [--images N] [--keep]
// Without --db a new SQLite file in a temporary folder is used (removed at the
// end unless --keep); a postgresql:// URI measures a server (use an empty database).
// With BENCH_STEPS=1 in the environment every import prints when each of its
// steps ended (ms since it began).
#include "archive_gen.h"
#include "bench_clock.h"
#include "date_time.h"
#include "history_model.h"
#include "history_store.h"
#include "history_time.h"
#include "image_digest.h"
#include "image_slot.h"
#include "report_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bench::clock_type;
using bench::cpu_ms;
using bench::ms_since;

namespace {

// Set by --images, at least 2: a single image would have no overlap to merge, and the statistics
// need a non-empty list.
int images = 100;
// 22320 minutes, or 15.5 days, from one download to the next.
constexpr std::int64_t step_minutes = 31 * 1440 / 2; // half the hour archive

// One meter's consumption: the same counter in every image, so the halves that
// overlap hold equal readings (duplicates, not conflicts).
constexpr int flow_by_hour[24] = {20, 15, 12, 12, 15, 30, 70, 110, 120, 95, 80, 75,
                                  80, 75, 70, 75, 85, 105, 125, 115, 90, 65, 45, 30};

// The inverse of time_of. The date must exist: the result of encode_date is dereferenced without a
// test.
std::int64_t minutes_of(const s5sim::meter_time& t) {
    return tavlar::history::minute_of(*tavlar::encode_date(t.year, t.month, t.day) + tavlar::safe_time(t.hour, t.minute, 0));
}

// A pure function of the minute: whole days times the daily total, plus the part of the day from a
// prefix table. The modulo keeps the result within 32 bits: a day adds 96840, so the highest value
// is 388360000, while an unlimited day count would overflow from day 22166 on. The minute must not
// be negative, or the remainder would index before the table.
std::int32_t counter_at(std::int64_t minute) {
    static std::int64_t day_prefix[1441] = {};
    // Filled on the first call; the last entry, 96840 once filled, doubles as the mark that it is
    // done. Entry 90, for 01:30, is 60 x 20 + 30 x 15 = 1650.
    if (!day_prefix[1440])
        for (int m = 0; m < 1440; ++m) day_prefix[m + 1] = day_prefix[m] + flow_by_hour[m / 60];
    const std::int64_t days = minute / 1440, rest = minute % 1440;
    return static_cast<std::int32_t>(1000000 + (days % 4000) * day_prefix[1440] + day_prefix[rest]);
}

s5sim::meter_time time_of(std::int64_t minute) {
    const tavlar::date_parts p = tavlar::decode_date_time(tavlar::history::day_count_of(minute));
    return {std::uint16_t(p.year), std::uint8_t(p.month), std::uint8_t(p.day), std::uint8_t(p.hour),
            std::uint8_t(p.minute)};
}

// The largest image read at `now`: the generator's layout, the site's counter.
std::vector<std::uint8_t> image_at(std::int64_t now, std::uint32_t seed) {
    s5sim::gen_options o;
    o.memory_code = 4;
    o.full = true;
    o.now = time_of(now);
    o.seed = seed;
    s5sim::image_model m = s5sim::make_model(o);
    // Minutes covered by one record, in the same order as the archives below; the two arrays share
    // the index a.
    const std::int64_t unit[] = {1440, 60, 1};
    s5sim::archive* archives[] = {&m.day, &m.hour, &m.minute};
    for (int a = 0; a < 3; ++a) {
        for (auto& h : archives[a]->headers) {
            // Blocks without a header and places without a record stay empty, as the generator
            // left them.
            if (!h) continue;
            const std::int64_t start = minutes_of(h->start);
            for (std::size_t j = 0; j < h->records.size(); ++j)
                if (auto& r = h->records[j]) {
                    // A record is stamped with the end of its interval: in an hour block that
                    // starts at 00:00, j = 2 ends at 03:00.
                    const std::int64_t end = start + unit[a] * std::int64_t(j + 1);
                    r->counter = counter_at(end);
                    // The rise over the interval, in tenths per minute: the hour up to 01:00 adds
                    // 1200, which gives 1200 x 10 / 60 = 200. The busiest hour gives 1250, well
                    // within 16 bits.
                    r->value = std::uint16_t((counter_at(end) - counter_at(end - unit[a])) * 10 / unit[a]);
                    // Cleared so that flags, like counters, do not depend on the seed and
                    // overlapping readings stay equal.
                    r->flags = 0;
                }
        }
    }
    return s5sim::render(m);
}

// Adds SQLite's write-ahead log and shared-memory files to the main file. One that does not exist
// sets the error code and counts as nothing.
std::uintmax_t store_bytes(const std::string& path) {
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        const auto n = fs::file_size(path + suffix, ec);
        if (!ec) total += n;
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    std::string location;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--db") && i + 1 < argc) location = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--images") && i + 1 < argc) images = std::max(2, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: history_bench [--db LOCATION] [--images N] [--keep]\n");
            return 2;
        }
    }
    fs::path folder;
    // The folder is set only here. At the end an empty folder means the store was named with --db,
    // and such a store is not removed.
    if (location.empty()) {
        std::string pattern = (fs::temp_directory_path() / "history-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return 1;
        folder = pattern;
        location = (folder / "history.sqlite").string();
    }
    const bool sqlite = !tavlar::history::is_postgresql_location(location);

    std::printf("store: %s\n", location.c_str());
    tavlar::history::history_store store(location);
    const std::int64_t first_now = minutes_of({2006, 1, 10, 13, 27});
    std::vector<double> decode_ms, import_ms, import_cpu_ms;
    std::int64_t readings = 0, duplicates = 0, conflicts = 0;
    std::int32_t serial = 0;
    std::size_t image_size = 0;
    const auto all0 = clock_type::now();
    for (int k = 0; k < images; ++k) {
        // Made before the clock starts, so generation is in the overall time only. Image k is read
        // k x 15.5 days after the first, with seed k + 1.
        const std::vector<std::uint8_t> image = image_at(first_now + k * step_minutes, std::uint32_t(k + 1));
        image_size = image.size();
        auto t0 = clock_type::now();
        const std::uint8_t slot = surel::test::image_slot(image, 4, 1);
        const tavlar::loaded_archive a = tavlar::load_archive(slot);
        s5_free_data(slot);
        tavlar::history::import_source source;
        // The source only points to the archive, which has to stay alive until the import returns.
        source.archive = &a;
        source.digest = tavlar::history::sha256_hex(image);
        source.origin = "bench-" + std::to_string(k) + ".ss5";
        decode_ms.push_back(ms_since(t0));
        // The step callback captures t0 by reference, so this restart also makes its times count
        // from the start of the import.
        t0 = clock_type::now();
        const double cpu0 = cpu_ms();
        std::vector<std::pair<int, double>> steps;
        const auto r = store.import_archive(source, [&](tavlar::history::import_step s) {
            steps.push_back({int(s), ms_since(t0)});
        });
        import_ms.push_back(ms_since(t0));
        // Covers this process only: with PostgreSQL the server's own work shows in the wall time
        // but not here.
        import_cpu_ms.push_back(cpu_ms() - cpu0);
        // Only the presence of the variable is tested, so BENCH_STEPS=0 prints the steps too.
        if (getenv("BENCH_STEPS")) {
            for (auto [s, ms] : steps) std::printf(" %d:%.1f", s, ms);
            std::printf(" end:%.1f\n", import_ms.back());
        }
        readings += r.readings_new;
        duplicates += r.readings_duplicate;
        conflicts += r.conflicts;
        serial = r.serial;
    }
    const double all_ms = ms_since(all0);
    // Takes a copy, so sorting leaves the caller's list in import order. An empty list would break
    // front() and back().
    auto stats = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        char buf[96];
        std::snprintf(buf, sizeof buf, "min %7.1f  median %7.1f  max %7.1f ms", v.front(), v[v.size() / 2], v.back());
        return std::string(buf);
    };
    std::printf("%d images of %zu blocks, each overlapping the previous by half (%.1f days apart)\n", images,
                image_size / 36, step_minutes / 1440.0);
    std::printf("decode (library) + digest per image: %s\n", stats(decode_ms).c_str());
    std::printf("merge into the store per image:      %s\n", stats(import_ms).c_str());
    std::printf("  processor time of the merge:       %s\n", stats(import_cpu_ms).c_str());
    std::printf("all %d imports (generation included): %.1f s\n", images, all_ms / 1000.0);
    std::printf("readings stored %lld, duplicates %lld, conflicts %lld\n", static_cast<long long>(readings),
                static_cast<long long>(duplicates), static_cast<long long>(conflicts));

    // The same image again: refused by its digest.
    {
        // The time and seed of image 0, hence the same bytes and the same digest. The origin
        // differs, which shows that the name plays no part in the refusal.
        const std::vector<std::uint8_t> image = image_at(first_now, 1);
        const std::uint8_t slot = surel::test::image_slot(image, 4, 1);
        const tavlar::loaded_archive a = tavlar::load_archive(slot);
        s5_free_data(slot);
        tavlar::history::import_source source{&a, tavlar::history::sha256_hex(image), "again.ss5", {}};
        const auto t0 = clock_type::now();
        const auto r = store.import_archive(source);
        std::printf("an image imported before: %s in %.1f ms\n", r.already_imported ? "nothing changed" : "CHANGED",
                    ms_since(t0));
    }

    // A year of the hour archive reported from the store.
    const auto range = store.reading_range(serial, tavlar::archive_kind::hour);
    // The year is counted back from the last hour reading stored. With few images the store holds
    // less than a year, and the report has fewer rows.
    const double to = tavlar::history::day_count_of(range->second);
    const double from = to - 365.0;
    const tavlar::builtin_texts texts(tavlar::language::russian);
    const tavlar::report_template tmpl;
    tavlar::report_request request;
    request.kind = tavlar::archive_kind::hour;
    request.period = tavlar::period_between(from, to);
    request.tmpl = &tmpl;
    request.texts = &texts;
    // Each minimum is kept on its own, so the best load and the best report may come from
    // different runs and add up to less than the best total.
    double best_load = 1e9, best_report = 1e9, best_total = 1e9, best_cpu = 1e9;
    std::size_t rows = 0;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = clock_type::now();
        const double cpu0 = cpu_ms();
        tavlar::history::history_request h;
        h.serial = serial;
        h.from = request.period.start_instant();
        h.to = request.period.end_instant();
        // Leaves only the kind at index 1, the hours the report needs; minutes, days and events
        // would add loading time that the report does not use.
        h.kinds[0] = h.kinds[2] = false;
        h.events = false;
        const tavlar::loaded_archive a = tavlar::history::load_history(store, h);
        const double load = ms_since(t0);
        const auto t1 = clock_type::now();
        const tavlar::table_report report = tavlar::make_table_report(a, request);
        const double build = ms_since(t1);
        rows = report.table.rows.size();
        best_load = std::min(best_load, load);
        best_report = std::min(best_report, build);
        best_total = std::min(best_total, load + build);
        best_cpu = std::min(best_cpu, cpu_ms() - cpu0);
    }
    std::printf("hour report of a year (%zu rows): model from the store %.1f ms + report %.1f ms = %.1f ms "
                "(best of 5; processor time %.1f ms)\n",
                rows, best_load, best_report, best_total, best_cpu);

    if (sqlite) {
        // Moves the log into the main file and cuts it to zero length, so pages that are in both
        // are not counted twice.
        store.db().exec_script("PRAGMA wal_checkpoint(TRUNCATE)");
        std::printf("database size: %.1f MB (%s)\n", double(store_bytes(location)) / 1e6, location.c_str());
    } else {
        // Gives the size of the whole database, including tables that were there before the run.
        const auto size = store.db().query("SELECT pg_database_size(current_database())");
        std::printf("database size: %.1f MB\n", double(tavlar::history::as_int(size.at(0).at(0))) / 1e6);
    }
    if (!folder.empty() && !keep) fs::remove_all(folder);
    return 0;
}
