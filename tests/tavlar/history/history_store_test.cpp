// The history store on both back ends: merge rules, gaps, the report of a
// history merged from overlapping images, readers and writers, foreign files,
// sites starting at once, and an import killed midway. The
// PostgreSQL suite runs against a throwaway cluster started for this binary.
#include "archive_gen.h"
#include "date_time.h"
#include "history_gaps.h"
#include "history_model.h"
#include "history_reads.h"
#include "history_store.h"
#include "history_time.h"
#include "image_cuts.h"
#include "image_digest.h"
#include "image_slot.h"
#include "pg_cluster.h"
#include "report_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavlar::history {
namespace {

std::unique_ptr<surel::test::pg_cluster> g_cluster;

// Stops the cluster when the tests are done (not at static destruction).
class cluster_environment : public ::testing::Environment {
public:
    void TearDown() override { g_cluster.reset(); }
};
[[maybe_unused]] const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new cluster_environment);

class HistoryStore : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!surel::test::pg_cluster::server_programs())
                GTEST_SKIP() << "PostgreSQL server programs not found under /usr/lib/postgresql/*/bin: "
                                "PostgreSQL tests skipped";
            if (!g_cluster) g_cluster = std::make_unique<surel::test::pg_cluster>();
        }
        std::string pattern = (fs::temp_directory_path() / "surel-history-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // A new, empty store location.
    std::string new_location() {
        static int count = 0;
        const std::string name = "h" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        if (GetParam() == "postgresql") return g_cluster->new_database(name);
        return (dir_ / (name + ".sqlite")).string();
    }

    fs::path dir_;
};

// ---- small hand-made archives of the hour kind ----

constexpr std::int32_t serial = 4242;

std::int32_t reading_at(int day, int hour) { return 100000 + 250 * (day * 24 + hour) + (hour % 5) * 7; }

// Day `day` of December 2008 in the hour archive; `cell` may change any cell.
day_block hour_day(int day, const std::function<void(int, arc_cell&)>& cell = {}) {
    day_block b{};
    b.year = 2008, b.month = 12, b.day = static_cast<std::uint16_t>(day), b.valid = 1;
    for (int k = 0; k < 24; ++k) {
        b.cells[k] = arc_cell{reading_at(day, k), 10, 0, 1};
        if (cell) cell(k, b.cells[k]);
    }
    return b;
}

loaded_archive meter_archive(std::vector<day_block> days, std::vector<ns_event> events = {}) {
    loaded_archive a;
    a.params_ok = true;
    a.params.volume_scale = 3;
    a.params.total_volume = 123456;
    a.params.year = 2008, a.params.month = 12, a.params.day = 20, a.params.time_of_day = 0.5;
    a.model_ok = true;
    a.memory_units = 1;
    a.serial = serial;
    archive_descriptors d{};
    d.hour.count = static_cast<std::uint16_t>(days.size());
    a.archive = tarchive_g3(d, {}, std::move(days), {});
    a.events = std::move(events);
    return a;
}

double when(int day, int hour, int minute = 0) { return *encode_date(2008, 12, day) + safe_time(hour, minute, 0); }

import_result import(history_store& store, const loaded_archive& a, const std::string& digest,
                     const import_progress& progress = {}) {
    import_source s;
    s.archive = &a;
    s.digest = digest;
    s.origin = digest + ".ss5";
    return store.import_archive(s, progress);
}

// Day 1 lacks the reading of 04:00 (damaged cell); hour 5 of day 2 is "no data".
loaded_archive archive_a() {
    return meter_archive({hour_day(1, [](int k, arc_cell& c) { c.present = k != 3; }),
                          hour_day(2, [](int k, arc_cell& c) { c.flags = k == 5 ? 0x80 : 0; })},
                         {{ns_power_off, when(2, 5, 1), 0}, {ns_power_on, when(2, 5, 50), 0},
                          {ns_power_on, when(2, 5, 50), 0}});
}

loaded_archive archive_b() {
    return meter_archive({hour_day(2, [](int k, arc_cell& c) { c.flags = k == 5 ? 0x80 : 0; }), hour_day(3)},
                         {{ns_power_on, when(2, 5, 50), 0}, {ns_time_set, when(3, 7), when(3, 9)}});
}

// Day 3 again, with the reading of 11:00 changed, and day 4.
loaded_archive archive_c() {
    return meter_archive({hour_day(3, [](int k, arc_cell& c) { c.counter += k == 10 ? 1 : 0; }), hour_day(4)});
}

struct counts {
    std::size_t readings, events, conflicts;
    std::int64_t downloads;
    friend bool operator==(const counts&, const counts&) = default;
};

counts counts_of(history_store& s) {
    const auto meters = s.meters();
    return {s.readings(serial, archive_kind::hour, 0, 1LL << 40).size(), s.events(serial, 1LL << 40).size(),
            s.conflicts(serial).size(), meters.empty() ? 0 : meters.front().downloads};
}

TEST_P(HistoryStore, MergeRulesDuplicateOverlapConflict) {
    history_store store(new_location());
    const loaded_archive a = archive_a(), b = archive_b(), c = archive_c();

    import_result r = import(store, a, "a");
    EXPECT_FALSE(r.already_imported);
    EXPECT_EQ(r.readings_new, 47);
    EXPECT_EQ(r.readings_duplicate, 0);
    EXPECT_EQ(r.events_new, 3); // the same switch-on twice in one ring is two events

    // The same image again changes nothing, not even the download list.
    const counts after_a = counts_of(store);
    r = import(store, a, "a");
    EXPECT_TRUE(r.already_imported);
    EXPECT_EQ(counts_of(store), after_a);

    // An overlapping image adds only what is new.
    r = import(store, b, "b");
    const std::int64_t b_download = r.download_id;
    EXPECT_EQ(r.readings_new, 24);
    EXPECT_EQ(r.readings_duplicate, 24);
    EXPECT_EQ(r.conflicts, 0);
    EXPECT_EQ(r.events_new, 1);

    // A differing reading is kept as a conflict; the stored one stays.
    r = import(store, c, "c");
    EXPECT_EQ(r.readings_new, 24);
    EXPECT_EQ(r.readings_duplicate, 23);
    EXPECT_EQ(r.conflicts, 1);
    const auto at11 = minute_of(when(3, 11));
    const auto stored = store.readings(serial, archive_kind::hour, at11, at11);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].reading, reading_at(3, 10));
    EXPECT_EQ(stored[0].download_id, b_download);
    auto conflicts = store.conflicts(serial);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].kind, archive_kind::hour);
    EXPECT_EQ(conflicts[0].stored.reading, reading_at(3, 10));
    EXPECT_EQ(conflicts[0].offered.reading, reading_at(3, 10) + 1);
    EXPECT_EQ(conflicts[0].offered.at, at11);

    // The same conflict from another download is reported again but stored once.
    r = import(store, c, "c again");
    EXPECT_EQ(r.conflicts, 1);
    EXPECT_EQ(r.readings_new, 0);
    EXPECT_EQ(store.conflicts(serial).size(), 1u);

    const counts end = counts_of(store);
    EXPECT_EQ(end.readings, 23u + 24 + 24 + 24);
    EXPECT_EQ(end.events, 4u);
    EXPECT_EQ(end.downloads, 4);
    const auto meters = store.meters();
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].readings[1], 95);
    EXPECT_EQ(minute_text(*meters[0].first[1]), "2008-12-01 01:00");
    EXPECT_EQ(minute_text(*meters[0].last[1]), "2008-12-05 00:00");
    EXPECT_EQ(meters[0].conflicts, 1);
    store.set_description(serial, "boiler house 2");
    EXPECT_EQ(store.description(serial), "boiler house 2");

    // Values are converted as the views convert them.
    EXPECT_FLOAT_EQ(static_cast<float>(stored[0].value), reading_at(3, 10) / 1000.0f);
    EXPECT_EQ(stored[0].unit, "m3");

    // Gaps of the merged history: the damaged cell and the "no data" hour.
    std::vector<reading_mark> marks;
    for (const stored_reading& s : store.readings(serial, archive_kind::hour, 0, 1LL << 40)) marks.push_back({s.at, s.flags});
    const auto gaps = find_gaps(archive_kind::hour, *meters[0].first[1], *meters[0].last[1], marks);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(minute_text(gaps[0].from), "2008-12-01 03:00");
    EXPECT_EQ(gaps[0].reason, gap_reason::never_read);
    EXPECT_EQ(minute_text(gaps[1].to), "2008-12-02 06:00");
    EXPECT_EQ(gaps[1].reason, gap_reason::no_data);
}

// Publishing passes on what a merge added: exactly the rows stored under its
// download, none of the duplicates or conflicts, nothing for a repeated image.
TEST_P(HistoryStore, ReportedAdditionsAreExactlyTheRowsStored) {
    history_store store(new_location());
    std::size_t events_reported = 0;
    for (const auto& [a, digest] : {std::pair{archive_a(), "a"}, {archive_b(), "b"}, {archive_c(), "c"}, {archive_c(), "c"}}) {
        import_source s;
        s.archive = &a;
        s.digest = digest;
        s.origin = "collect";
        s.report_added = true;
        const import_result r = store.import_archive(s);
        SCOPED_TRACE(digest);
        ASSERT_EQ(std::int64_t(r.added_readings.size()), r.readings_new);
        ASSERT_EQ(std::int64_t(r.added_events.size()), r.events_new);
        events_reported += r.added_events.size();
        if (std::string(digest) == "a") { // in the ring's order: the switch-off, then the two switch-ons
            ASSERT_EQ(r.added_events.size(), 3u);
            EXPECT_EQ(r.added_events[0].kind, ns_power_off);
            EXPECT_EQ(r.added_events[2].kind, ns_power_on);
        }
        std::vector<stored_reading> mine;
        for (const stored_reading& x : store.readings(serial, archive_kind::hour, 0, 1LL << 40))
            if (x.download_id == r.download_id) mine.push_back(x);
        ASSERT_EQ(mine.size(), r.added_readings.size());
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const added_reading& got = r.added_readings[i];
            EXPECT_EQ(got.kind, archive_kind::hour);
            EXPECT_EQ(got.reading.at, mine[i].at);
            EXPECT_EQ(got.reading.reading, mine[i].reading);
            EXPECT_EQ(got.reading.flags, mine[i].flags);
            EXPECT_DOUBLE_EQ(got.reading.value, mine[i].value);
            EXPECT_EQ(got.reading.unit, mine[i].unit);
        }
    }
    EXPECT_EQ(events_reported, store.events(serial, 1LL << 40).size());
    import_source again;
    const loaded_archive a = archive_a();
    again.archive = &a;
    again.digest = "a";
    again.report_added = true;
    const import_result r = store.import_archive(again);
    EXPECT_TRUE(r.already_imported);
    EXPECT_TRUE(r.added_readings.empty());
    EXPECT_TRUE(r.added_events.empty());
}

TEST_P(HistoryStore, RefusesAnArchiveWithoutSerialAndReopensTheSchema) {
    const std::string location = new_location();
    {
        history_store store(location);
        loaded_archive nameless = archive_a();
        nameless.serial = -1;
        EXPECT_THROW(import(store, nameless, "x"), std::invalid_argument);
        EXPECT_TRUE(store.meters().empty());
        import(store, archive_a(), "a");
    }
    history_store again(location);
    EXPECT_EQ(counts_of(again).readings, 47u);
    EXPECT_TRUE(import(again, archive_a(), "a").already_imported);
}

// A report of a kind over [from, to] in English with the standard template.
report_request english_request(archive_kind kind, double from, double to) {
    static const builtin_texts en(language::english);
    static const report_template tmpl;
    report_request r;
    r.kind = kind;
    r.period = period_between(from, to);
    r.tmpl = &tmpl;
    r.texts = &en;
    return r;
}

// The store's model of a meter over [from, to], every kind.
loaded_archive history_model(history_store& store, std::int32_t meter, double from, double to) {
    history_request h;
    h.serial = meter;
    h.from = from;
    h.to = to;
    return load_history(store, h);
}

// The hour report of the store's model of `serial`, December 2008.
std::vector<std::string> hour_report_lines(history_store& store) {
    return make_table_report(history_model(store, serial, when(1, 0), when(5, 0)),
                             english_request(archive_kind::hour, when(1, 0), when(5, 0)))
        .lines;
}

TEST_P(HistoryStore, AStoreOfBeforeThePackedPeriodsReadsTheSameAndIsBroughtUpToDate) {
    const std::string location = new_location();
    std::vector<std::string> expected;
    {
        history_store store(location);
        import(store, archive_a(), "a");
        import(store, archive_b(), "b");
        import(store, archive_c(), "c");
        expected = hour_report_lines(store);
        ASSERT_GT(expected.size(), 90u);
        // As the store was written before the packed periods and the mark.
        store.db().exec_script("DROP TABLE periods; UPDATE history_schema SET version = 1");
        if (GetParam() == "sqlite") store.db().exec_script("PRAGMA application_id = 0; PRAGMA user_version = 0");
    }
    {
        history_store reader(location, db_access::read);
        EXPECT_EQ(hour_report_lines(reader), expected);
    }
    history_store writer(location);
    EXPECT_EQ(as_int(writer.db().query("SELECT version FROM history_schema").at(0).at(0)), 2);
    EXPECT_EQ(writer.db().query("SELECT start FROM periods").size(), 4u);
    history_store reader(location, db_access::read);
    EXPECT_EQ(hour_report_lines(reader), expected);
}

// ---- who may open a store, and how ----

TEST_P(HistoryStore, ReadersChangeNothingAndNeverWaitForAWriter) {
    const std::string location = new_location();
    {
        history_store store(location);
        import(store, archive_a(), "a");
        if (GetParam() == "sqlite") {
            EXPECT_EQ(as_int(store.db().query("PRAGMA application_id").at(0).at(0)), sqlite_application_id);
            EXPECT_EQ(as_int(store.db().query("PRAGMA user_version").at(0).at(0)), 2);
        }
    }
    history_store writer(location);
    write_transaction busy(writer.db()); // an import in progress holds the write lock
    writer.db().execute("UPDATE meters SET description = 'being written'");

    const auto started = std::chrono::steady_clock::now();
    const std::vector<known_meter> meters = list_known_meters(location);
    history_view_request request;
    request.serial = serial;
    const history_view view = read_history_view(location, request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0].description, ""); // what was committed
    EXPECT_EQ(view.archive.archive.days().size(), 2u);

    history_store reader(location, db_access::read);
    EXPECT_THROW(reader.set_description(serial, "x"), history_db_error);
}

TEST_P(HistoryStore, AReaderRefusesAStoreThatDoesNotExistAndCreatesNothing) {
    const std::string location = new_location(); // an empty database on a server, no file here
    EXPECT_THROW(list_known_meters(location), history_db_error);
    if (GetParam() == "sqlite") {
        EXPECT_FALSE(fs::exists(location));
    } else {
        history_store writer(location); // nothing was made: the writer makes the schema now
        EXPECT_TRUE(writer.meters().empty());
    }
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files that are not ours are refused before anything in them changes.
TEST(HistoryStoreFile, ForeignFilesAreRefusedUntouched) {
    std::string pattern = (fs::temp_directory_path() / "surel-foreign-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    const fs::path other = dir / "other.sqlite", text = dir / "notes.txt", empty = dir / "empty.sqlite";
    {
        auto db = open_sqlite_db(other.string(), db_access::write); // an SQLite file, tables of its own
        db->exec_script("PRAGMA journal_mode=DELETE; CREATE TABLE notes (line TEXT); INSERT INTO notes VALUES ('x')");
    }
    std::ofstream(text) << "not a database at all\n";
    std::ofstream{empty};
    const std::string other_before = file_bytes(other);
    for (const fs::path& p : {other, text}) {
        for (db_access access : {db_access::read, db_access::write}) {
            try {
                history_store store(p.string(), access);
                ADD_FAILURE() << p << " was opened";
            } catch (const history_db_error& e) {
                EXPECT_NE(std::string(e.what()).find("not a history store"), std::string::npos) << e.what();
            }
        }
    }
    EXPECT_EQ(file_bytes(other), other_before);
    EXPECT_EQ(file_bytes(text), "not a database at all\n");
    EXPECT_FALSE(fs::exists(other.string() + "-wal"));
    EXPECT_THROW(history_store(empty.string(), db_access::read), history_db_error);
    EXPECT_NO_THROW(history_store{empty.string()}); // an empty file becomes a new store
    fs::remove_all(dir);
}

// Sites that start at once against one fresh server database: every first
// import succeeds and the store holds each of them.
TEST(HistoryStoreServer, ConcurrentFirstImportsIntoAFreshDatabase) {
    if (!surel::test::pg_cluster::server_programs()) GTEST_SKIP() << "PostgreSQL tests skipped";
    if (!g_cluster) g_cluster = std::make_unique<surel::test::pg_cluster>();
    int round = 0;
    for (int sites : {2, 4, 2, 4, 4}) {
        const std::string location = g_cluster->new_database("sites" + std::to_string(::getpid()) + "_" +
                                                             std::to_string(++round));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int site = 0; site < sites; ++site) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 0) ::_exit(3); // all start when the parent closes the pipe
                try {
                    history_store store(location);
                    loaded_archive a = site % 2 ? archive_b() : archive_a();
                    a.serial = serial + site;
                    import(store, a, "site" + std::to_string(site));
                    ::_exit(0);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "site %d: %s\n", site, e.what());
                    ::_exit(1);
                }
            }
            children.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sites << " sites, round " << round;
        }
        history_store store(location, db_access::read);
        EXPECT_EQ(store.meters().size(), static_cast<std::size_t>(sites));
    }
}

struct decoded {
    loaded_archive archive;
    std::string digest;
};

decoded decode(const s5sim::image_model& m) {
    const std::vector<std::uint8_t> image = s5sim::render(m);
    const std::uint8_t slot = surel::test::image_slot(image, m.memory_code, m.service_area ? 1 : 0);
    decoded d{load_archive(slot), sha256_hex(image)};
    s5_free_data(slot);
    return d;
}

TEST_P(HistoryStore, ReportOfMergedOverlappingImagesEqualsTheFullImage) {
    s5sim::gen_options o;
    o.memory_code = 2;
    o.months = 4;
    o.days = 20;
    o.full = true;
    o.seed = 11;
    const s5sim::image_model full = s5sim::make_model(o);
    const decoded whole = decode(full);
    ASSERT_TRUE(whole.archive.model_ok);

    history_store store(new_location());
    for (auto [lo, hi] : {std::pair{0.6, 2.0}, std::pair{0.0, 0.45}, std::pair{0.3, 0.75}}) {
        const decoded part = decode(surel::test::cut_image(full, lo, hi));
        const import_result r = import(store, part.archive, part.digest);
        EXPECT_GT(r.readings_new, 0) << lo;
        EXPECT_EQ(r.conflicts, 0) << lo;
    }

    const time_range range = whole.archive.archive.archive_time_range(0);
    const auto merged_range = history_time_range(store, full.device.serial);
    ASSERT_TRUE(merged_range);
    EXPECT_EQ(minute_of(merged_range->first), minute_of(range.first));
    EXPECT_EQ(minute_of(merged_range->last), minute_of(range.last));

    const loaded_archive merged =
        history_model(store, static_cast<std::int32_t>(full.device.serial), range.first, range.last);
    for (archive_kind kind : {archive_kind::minute, archive_kind::hour, archive_kind::day}) {
        const report_request r = english_request(kind, range.first, range.last);
        const table_report expected = make_table_report(whole.archive, r);
        const table_report got = make_table_report(merged, r);
        ASSERT_GT(expected.table.rows.size(), 20u);
        EXPECT_EQ(got.lines, expected.lines) << kind_name(kind);
        if (kind == archive_kind::hour) {
            EXPECT_EQ(make_ns_report(merged, r, {}).lines, make_ns_report(whole.archive, r, {}).lines);
        }
    }
}

// A meter's month block may hold a reading in the cell after the month's last
// day (left from an earlier round of the ring); the views answer the 2nd of
// the next month from it. Every image's history gives that image's reports.
TEST_P(HistoryStore, ReportsOfOneImageEqualTheFileForEveryKindAcrossShortMonths) {
    struct {
        s5sim::meter_time now;
        std::uint16_t months;
        std::uint32_t seed;
    } cases[] = {
        {{2008, 12, 15, 13, 27}, 12, 3}, // February (29), April, June, September, November 2008
        {{2009, 3, 20, 8, 5}, 7, 8},     // November 2008, February 2009 (28)
    };
    for (const auto& c : cases) {
        s5sim::gen_options o;
        o.memory_code = 2;
        o.months = c.months;
        o.days = 40;
        o.full = true;
        o.now = c.now;
        o.seed = c.seed;
        s5sim::image_model model = s5sim::make_model(o);
        const decoded plain = decode(model);
        int short_months = 0;
        for (auto& h : model.day.headers) {
            if (!h) continue;
            const int days = gregorian_days_in_month(h->start.year, h->start.month);
            if (days == 31 || !h->records[std::size_t(days - 1)]) continue;
            s5sim::interval_record stale = *h->records[std::size_t(days - 1)];
            stale.counter += 60;
            h->records[std::size_t(days)] = stale;
            ++short_months;
        }
        ASSERT_GE(short_months, 2) << c.seed;
        const decoded file = decode(model);

        history_store store(new_location());
        import(store, file.archive, file.digest);
        const time_range range = file.archive.archive.archive_time_range(0);
        const loaded_archive merged =
            history_model(store, static_cast<std::int32_t>(model.device.serial), range.first, range.last);
        for (archive_kind kind : {archive_kind::minute, archive_kind::hour, archive_kind::day}) {
            const report_request r = english_request(kind, range.first, range.last);
            const table_report expected = make_table_report(file.archive, r);
            if (kind == archive_kind::day) { // the fixture reaches the cells in question
                ASSERT_NE(expected.lines, make_table_report(plain.archive, r).lines) << c.seed;
            }
            EXPECT_EQ(make_table_report(merged, r).lines, expected.lines) << kind_name(kind) << " " << c.seed;
        }
    }
}

// ---- an import killed midway ----

TEST_P(HistoryStore, KilledImportLeavesTheStoreAsItWas) {
    for (import_step at : {import_step::readings_staged, import_step::readings_merged, import_step::committing}) {
        const std::string location = new_location();
        history_store store(location);
        import(store, archive_a(), "a");
        const counts before = counts_of(store);
        if (GetParam() == "sqlite") {
            ASSERT_EQ(as_text(store.db().query("PRAGMA journal_mode").at(0).at(0)), "wal");
        }

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child has its own connection and dies without a word in the middle.
            history_store mine(location);
            import(mine, archive_c(), "c", [at](import_step s) {
                if (s == at) ::kill(::getpid(), SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << static_cast<int>(at);

        history_store after(location);
        EXPECT_EQ(counts_of(after), before) << static_cast<int>(at);
        // Nothing of the killed import is left, not even its digest.
        const import_result r = import(after, archive_c(), "c");
        EXPECT_FALSE(r.already_imported);
        EXPECT_EQ(r.readings_new, 48) << static_cast<int>(at);
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HistoryStore, ::testing::Values(std::string("sqlite")));
INSTANTIATE_TEST_SUITE_P(Postgresql, HistoryStore, ::testing::Values(std::string("postgresql")));

} // namespace
} // namespace tavlar::history
