/*
 * Keeps the readings, events and downloads of many meters in one SQL database and merges new
 * images into it. import_archive flattens an image into rows, compares them with what is stored,
 * stages the rest in temporary tables and merges them with set-wise statements, all in one
 * transaction. The periods table holds the same cells as the readings, packed per block for fast
 * reading, so each change to readings must be followed by rebuild_periods over the span it
 * touched. Stores opened for writing create or upgrade the schema, while readers only check it.
 */
#include "history_store.h"

#include "date_time.h"
#include "history_time.h"
#include "period_cells.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <stdexcept>
#include <unordered_map>

namespace tavlar::history {
namespace {

// 2: the packed periods beside the readings (a store of version 1 is brought
// up to date by its next writer).
constexpr int schema_version = 2;

// Transaction-level advisory locks of a PostgreSQL store: the first key says
// "history", the second names what is locked (0 the schema, else a meter).
constexpr std::int64_t pg_lock_class = sqlite_application_id;

// The schema of docs/history.md; {ID} is the dialect's identity column,
// {ROWID} SQLite's clustered-key option for the big table, {READING} the
// columns a reading and a conflict share. Readings and conflicts carry no
// foreign keys: a server checks them row by row, which doubled the time of an
// import, and the store writes them only beside their download in one
// transaction.
constexpr const char* schema_sql = R"(
CREATE TABLE IF NOT EXISTS history_schema (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS meters (
    serial BIGINT PRIMARY KEY,
    description TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS downloads (
    id {ID},
    imported_at TEXT NOT NULL,
    origin TEXT NOT NULL,
    digest TEXT NOT NULL UNIQUE,
    serial BIGINT NOT NULL REFERENCES meters(serial),
    meter_clock BIGINT,
    params_ok SMALLINT NOT NULL,
    total_volume BIGINT NOT NULL,
    operating_time BIGINT NOT NULL,
    volume_scale SMALLINT NOT NULL,
    medium SMALLINT NOT NULL,
    memory_units SMALLINT NOT NULL,
    units_minute SMALLINT NOT NULL,
    units_hour SMALLINT NOT NULL,
    units_day SMALLINT NOT NULL,
    readings_new BIGINT NOT NULL DEFAULT 0,
    readings_duplicate BIGINT NOT NULL DEFAULT 0,
    conflicts BIGINT NOT NULL DEFAULT 0,
    events_new BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS downloads_by_serial ON downloads (serial);
CREATE TABLE IF NOT EXISTS readings (
{READING}    PRIMARY KEY (serial, kind, at)
){ROWID};
CREATE TABLE IF NOT EXISTS conflicts (
{READING}    PRIMARY KEY (serial, kind, at, reading, aux, flags, unit)
);
CREATE TABLE IF NOT EXISTS events (
    serial BIGINT NOT NULL REFERENCES meters(serial),
    kind SMALLINT NOT NULL,
    at BIGINT NOT NULL,
    new_at BIGINT NOT NULL,
    nth INTEGER NOT NULL,
    download_id BIGINT NOT NULL REFERENCES downloads(id),
    ring_order INTEGER NOT NULL,
    PRIMARY KEY (serial, kind, at, new_at, nth)
);
CREATE INDEX IF NOT EXISTS events_by_time ON events (serial, at);
CREATE TABLE IF NOT EXISTS periods (
    serial BIGINT NOT NULL,
    kind SMALLINT NOT NULL,
    start BIGINT NOT NULL,
    cells TEXT NOT NULL,
    PRIMARY KEY (serial, kind, start)
){ROWID};
)";

// Each line ends in a comma, the last one too, because the PRIMARY KEY clause of either table
// follows directly.
constexpr const char* reading_columns_sql = R"(    serial BIGINT NOT NULL,
    kind SMALLINT NOT NULL,
    at BIGINT NOT NULL,
    reading BIGINT NOT NULL,
    aux INTEGER NOT NULL,
    flags SMALLINT NOT NULL,
    value DOUBLE PRECISION NOT NULL,
    unit TEXT NOT NULL,
    download_id BIGINT NOT NULL,
)";

// Rows of one import wait here before the set-wise merge: new readings, and
// readings that differ from the stored ones (conflict 1).
constexpr const char* staging_sql = R"(
CREATE TEMP TABLE IF NOT EXISTS staged_readings (
    serial BIGINT NOT NULL, kind SMALLINT NOT NULL, at BIGINT NOT NULL, reading BIGINT NOT NULL,
    aux INTEGER NOT NULL, flags SMALLINT NOT NULL, value DOUBLE PRECISION NOT NULL, unit TEXT NOT NULL,
    conflict SMALLINT NOT NULL);
CREATE TEMP TABLE IF NOT EXISTS staged_events (
    serial BIGINT NOT NULL, kind SMALLINT NOT NULL, at BIGINT NOT NULL, new_at BIGINT NOT NULL,
    nth INTEGER NOT NULL, ring_order INTEGER NOT NULL);
)";

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not expanded again.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// The readings of one image, one per kind and instant: of several blocks with
// the same period the one the views would answer from (the first intact,
// not "no data" cell in sorted order).
class image_readings {
public:
    // The rows are built here, but the archive is held by reference and must outlive this object.
    // Minute rows come first, then hours, then days.
    image_readings(const loaded_archive& a) : archive_(a) {
        add(archive_kind::minute, a.archive.hours());
        add(archive_kind::hour, a.archive.days());
        add(archive_kind::day, a.archive.months());
    }
    std::vector<sql_row> rows() const { return rows_; }

private:
    // A false ok marks a header that names no calendar date or an hour past 23; the 0 returned
    // with it is only a filler.
    static std::int64_t date_of(const hour_block& b, bool& ok) {
        const auto d = encode_date(b.year, b.month, b.day);
        ok = d && b.hour < 24;
        return ok ? minute_of(*d) + 60 * b.hour : 0;
    }
    static std::int64_t date_of(const day_block& b, bool& ok) {
        const auto d = encode_date(b.year, b.month, b.day);
        ok = d.has_value();
        return ok ? minute_of(*d) : 0;
    }
    // A month header has no day, so the block starts at midnight of the 1st.
    static std::int64_t date_of(const month_block& b, bool& ok) {
        const auto d = encode_date(b.year, b.month, 1);
        ok = d.has_value();
        return ok ? minute_of(*d) : 0;
    }
    static int usable_cells(const hour_block&) { return 60; }
    static int usable_cells(const day_block&) { return 24; }
    // The views ask a month block for one cell past its last day as well: the
    // reading that closes the 1st of the next month. When that cell holds a
    // reading, the views answer the 2nd of the next month from it (the block
    // comes before the next month's), so the history keeps it as that
    // instant's reading; the cells after it no view reaches.
    static int usable_cells(const month_block& b) { return std::min(31, days_in_month(b.year, b.month) + 1); }

    // Turns the present cells of one kind into rows. Blocks are taken in the order given, which
    // decides the winner when two blocks claim the same instant.
    template <class Block> void add(archive_kind kind, const std::vector<Block>& blocks) {
        const bool mass = archive_.archive.mass_units(kind);
        const std::uint8_t scale = archive_.params.volume_scale;
        const std::int64_t unit = unit_minutes(kind);
        // Maps an instant to its row's position in rows_. It is a position and not a pointer
        // because rows_ moves its elements as it grows, and it is local because minute, hour and
        // day readings may share an instant.
        std::unordered_map<std::int64_t, std::size_t> where;
        for (const Block& b : blocks) {
            bool ok = false;
            const std::int64_t start = date_of(b, ok);
            // Blocks dated before the meter's epoch carry a date the header could not hold.
            if (!b.valid || !ok || start < 2 * 365 * 1440) continue;
            for (int k = 0; k < usable_cells(b); ++k) {
                const arc_cell& c = b.cells[k];
                if (!c.present) continue;
                // The instant is the end of the cell's unit: in a day block, cell 0 is the reading
                // at 01:00 and cell 23 the one at the following midnight.
                const std::int64_t at = start + unit * (k + 1);
                // The positions in this row are used as plain numbers further on: 1 is the kind, 2
                // the instant, 3 to 5 the raw fields, 7 the unit and 8 the conflict mark. They
                // must stay in step with staged_columns. Note that the cell's counter goes to the
                // column "reading" and its value to "aux", while the column "value" takes the
                // computed quantity.
                sql_row row{std::int64_t(archive_.serial), std::int64_t(static_cast<int>(kind)), at,
                            std::int64_t(c.counter), std::int64_t(c.value), std::int64_t(c.flags),
                            double(cell_value(c, mass, scale)), std::string(mass ? "t" : "m3"),
                            std::int64_t(0) /* conflict: set by compare_with_stored */};
                // The size before the push is the position the new row will get. When the instant
                // is already known, emplace changes nothing and gives the earlier row's position.
                const auto [it, fresh] = where.emplace(at, rows_.size());
                if (fresh) {
                    // A later cell replaces an earlier one only when the earlier is "no data" and
                    // the later is not. Of two intact cells, or two without data, the first stays.
                    rows_.push_back(std::move(row));
                } else if ((as_int(rows_[it->second][5]) & S5_CELL_NO_DATA) && !(c.flags & S5_CELL_NO_DATA)) {
                    rows_[it->second] = std::move(row);
                }
            }
        }
    }

    const loaded_archive& archive_;
    std::vector<sql_row> rows_;
};

// Numbers the image's events twice: nth counts equal events, and order keeps their place in the
// ring.
std::vector<sql_row> event_rows(const loaded_archive& a) {
    std::vector<sql_row> rows;
    std::unordered_map<std::string, int> seen;
    int order = 0;
    for (const ns_event& e : a.events) {
        const std::int64_t at = minute_of(e.time), new_at = minute_of(e.new_time);
        // The same event twice in one ring (two switch-offs in one minute) is two events.
        const std::string key = std::to_string(e.kind) + ":" + std::to_string(at) + ":" + std::to_string(new_at);
        // Two equal events get nth 0 and 1 and so have different primary keys. A later image
        // holding the same two numbers them the same way, and the merge then skips both. The
        // colons in the key keep kind 1 at 23 apart from kind 12 at 3.
        const int nth = seen[key]++;
        rows.push_back({std::int64_t(a.serial), std::int64_t(e.kind), at, new_at, std::int64_t(nth),
                        std::int64_t(order++)});
    }
    return rows;
}

// Names the columns in the order in which image_readings fills its rows, since append_rows is
// given names and values separately.
const std::vector<std::string> staged_columns = {"serial", "kind", "at",    "reading", "aux",
                                                 "flags",  "value", "unit", "conflict"};

// Reads seven neighbouring columns starting at `first`: at, reading, aux, flags, value, unit,
// download_id. The offset lets conflicts() read two readings out of one row. The casts narrow the
// database's 64-bit integers back to the widths of the fields.
stored_reading reading_of(const sql_row& r, std::size_t first) {
    stored_reading s;
    s.at = as_int(r[first]);
    s.reading = static_cast<std::int32_t>(as_int(r[first + 1]));
    s.aux = static_cast<std::uint16_t>(as_int(r[first + 2]));
    s.flags = static_cast<std::uint8_t>(as_int(r[first + 3]));
    s.value = as_real(r[first + 4]);
    s.unit = as_text(r[first + 5]);
    s.download_id = as_int(r[first + 6]);
    return s;
}

// Rows of "RETURNING kind, at, reading, aux, flags, value, unit, download_id",
// by kind and instant (RETURNING promises no order).
std::vector<added_reading> added_readings_of(const std::vector<sql_row>& rows) {
    std::vector<added_reading> out;
    out.reserve(rows.size());
    for (const sql_row& r : rows)
        out.push_back({static_cast<archive_kind>(as_int(r[0])), reading_of(r, 1)});
    // Sorting by the kind's number and then by instant gives callers minutes, hours and days in
    // turn, each in time order.
    std::sort(out.begin(), out.end(), [](const added_reading& a, const added_reading& b) {
        return std::pair(static_cast<int>(a.kind), a.reading.at) < std::pair(static_cast<int>(b.kind), b.reading.at);
    });
    return out;
}

stored_event event_of(const sql_row& r) {
    stored_event e;
    e.kind = static_cast<std::uint8_t>(as_int(r[0]));
    e.at = as_int(r[1]);
    e.new_at = as_int(r[2]);
    return e;
}

} // namespace

// A positive argument gives a moment in the past. With fixed-width fields and UTC, the text sorts
// in time order, which last_imports() relies on when it takes MAX(imported_at).
std::string utc_now_text(std::int64_t seconds_ago) {
    const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(seconds_ago);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

history_store::history_store(const std::string& location, db_access access)
    : history_store(open_history_db(location, access)) {}

// The access mode of the open database decides, so a reader never reaches a statement that writes.
history_store::history_store(std::unique_ptr<history_db> db) : db_(std::move(db)) {
    if (db_->access() == db_access::write) create_schema();
    else check_schema();
}

// Runs at each opening for writing. The tables and indexes are made only where missing, so on a
// current store this leaves them as they are. Creation, upgrade and version number share one
// transaction, and a failure part way leaves the store at its former version.
void history_store::create_schema() {
    const bool sqlite = db_->dialect() == sql_dialect::sqlite;
    // The same text serves both dialects. The shared column list goes in last and holds none of
    // the other marks.
    std::string sql = replace_all(schema_sql, "{ID}",
                                  sqlite ? "INTEGER PRIMARY KEY" : "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    sql = replace_all(sql, "{ROWID}", sqlite ? " WITHOUT ROWID" : "");
    sql = replace_all(sql, "{READING}", reading_columns_sql);
    write_transaction t(*db_);
    // Sites that start at once would otherwise create the same tables side
    // by side, and all but one fail on the server's catalogue.
    if (!sqlite) db_->query("SELECT pg_advisory_xact_lock($1, 0)", {pg_lock_class});
    db_->exec_script(sql);
    const auto version = db_->query("SELECT version FROM history_schema");
    // No version row means that the tables were made just now, or that nothing has recorded a
    // version yet.
    if (version.empty()) {
        db_->execute("INSERT INTO history_schema (version) VALUES (" + std::to_string(schema_version) + ")");
    } else if (as_int(version.front()[0]) == 1) {
        for (const sql_row& r : db_->query("SELECT serial, kind, MIN(at), MAX(at) FROM readings GROUP BY serial, kind"))
            rebuild_periods(as_int(r[0]), as_int(r[1]), as_int(r[2]), as_int(r[3]));
        db_->execute("UPDATE history_schema SET version = " + std::to_string(schema_version));
    } else if (as_int(version.front()[0]) != schema_version) {
        throw history_db_error("the history database " + db_->location() + " has schema version " +
                               as_text(version.front()[0]) + "; this program knows version " +
                               std::to_string(schema_version));
    }
    // The mark by which an SQLite file is known as a history store is written together with the
    // tables, before the commit.
    if (sqlite)
        db_->exec_script("PRAGMA application_id = " + std::to_string(sqlite_application_id) +
                         "; PRAGMA user_version = " + std::to_string(schema_version));
    t.commit();
}

// Accepts what the reading methods can handle without changing the store: the current version, or
// version 1, which lacks packed periods.
void history_store::check_schema() {
    // to_regclass gives NULL for a table that does not exist, where selecting from it would raise
    // an SQL error; the user gets a clear message instead.
    if (db_->dialect() == sql_dialect::postgresql &&
        std::holds_alternative<std::monostate>(db_->query("SELECT to_regclass('history_schema')").at(0).at(0)))
        throw history_db_error("the database " + db_->location() + " holds no history store");
    const auto version = db_->query("SELECT version FROM history_schema");
    // An empty version table counts as version 0 and is refused below.
    const std::int64_t v = version.empty() ? 0 : as_int(version.front()[0]);
    if (v != 1 && v != schema_version)
        throw history_db_error("the history database " + db_->location() + " has schema version " +
                               std::to_string(v) + "; this program knows version " + std::to_string(schema_version));
    // When this is false, periods() builds its blocks from the single readings.
    packed_periods_ = v == schema_version;
}

// Packs anew every period touched by readings from `from` to `to`. It works on whole periods: one
// new minute reading has the full hour read, deleted and written again, since a packed row cannot
// be changed in part. It must run inside the caller's transaction, after the readings are in,
// because it packs what the table holds at that moment.
void history_store::rebuild_periods(std::int64_t serial, std::int64_t kind_code, std::int64_t from, std::int64_t to) {
    const auto kind = static_cast<archive_kind>(kind_code);
    const std::int64_t first = period_start_of_reading(kind, from), last = period_start_of_reading(kind, to);
    period_collector collected(kind);
    // A period's readings run from just after its start up to and including its end. For the hour
    // starting at minute 600 these are 601 to 660; the reading at 600 closes the hour before and
    // would be wrong here.
    for_each_cell(static_cast<std::int32_t>(serial), kind, first + 1, period_end(kind, last),
                  [&collected](std::int64_t at, const arc_cell& cell) { collected.add(at, cell); });
    // The old rows have to go first, or the append would collide with them on the primary key.
    db_->execute("DELETE FROM periods WHERE serial = $1 AND kind = $2 AND start >= $3 AND start <= $4",
                 {serial, kind_code, first, last});
    std::vector<sql_row> rows;
    rows.reserve(collected.periods().size());
    // The cell array is shared by the kinds, so only the part this kind uses is packed. periods()
    // must unpack with the same count.
    const auto cells = static_cast<std::size_t>(cells_per_block(kind));
    for (const period_cells& p : collected.periods())
        rows.push_back({serial, kind_code, p.start, pack_cells(std::span(p.cells.data(), cells))});
    db_->append_rows("periods", {"serial", "kind", "start", "cells"}, rows);
}

// Merges one image. The order of the steps matters: the download row comes before the rows that
// carry its id, the comparison before staging, the readings before their packed periods, and the
// counts last. The progress callback runs inside the open transaction, so an exception from it
// undoes the import.
import_result history_store::import_archive(const import_source& source, const import_progress& progress) {
    const loaded_archive& a = *source.archive;
    // Calling an empty std::function throws, and the callback is optional.
    auto step = [&](import_step s) {
        if (progress) progress(s);
    };
    if (!a.model_ok) throw std::invalid_argument("the archive has no usable descriptors");
    if (a.serial <= 0)
        throw std::invalid_argument("the archive carries no serial number; the history is kept per meter");
    import_result result;
    result.serial = a.serial;
    const std::int64_t serial = a.serial;

    // From here on, each return or exception before t.commit() undoes everything, the new meter
    // row included.
    write_transaction t(*db_);
    // One importer of a meter at a time on a server: the packed periods are
    // packed from what the transaction sees, which must be every reading.
    if (db_->dialect() == sql_dialect::postgresql)
        db_->query("SELECT pg_advisory_xact_lock($1, $2)", {pg_lock_class, serial});
    step(import_step::started);
    // The digest identifies the image, so a second import of it stops before any reading is
    // compared.
    if (!db_->query("SELECT id FROM downloads WHERE digest = $1", {source.digest}).empty()) {
        result.already_imported = true;
        return result; // rolled back: nothing was written
    }
    // downloads refers to meters, so the meter must exist before the download is inserted. A meter
    // already known keeps its description.
    db_->execute("INSERT INTO meters (serial, description) VALUES ($1, '') ON CONFLICT DO NOTHING", {serial});

    const device_params& p = a.params;
    // Stays NULL unless the parameters hold a plausible date and time. latest_download() ranks
    // such downloads behind the ones with a clock.
    sql_value clock;
    if (a.params_ok && p.day >= 1 && p.day <= 31 && p.month >= 1 && p.month <= 12 && p.time_of_day >= 0)
        clock = minute_of(safe_date(p.year, p.month, p.day) + p.time_of_day);
    const archive_descriptors& d = a.archive.descriptors();
    const auto id_rows = db_->query(
        "INSERT INTO downloads (imported_at, origin, digest, serial, meter_clock, params_ok, total_volume, "
        "operating_time, volume_scale, medium, memory_units, units_minute, units_hour, units_day) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) ON CONFLICT (digest) DO NOTHING RETURNING id",
        {source.imported_at.empty() ? utc_now_text() : source.imported_at, source.origin, source.digest, serial,
         clock, std::int64_t(a.params_ok), std::int64_t(p.total_volume), std::int64_t(p.operating_time),
         std::int64_t(p.volume_scale), std::int64_t(p.medium), std::int64_t(a.memory_units),
         std::int64_t(d.minute.units), std::int64_t(d.hour.units), std::int64_t(d.day.units)});
    if (id_rows.empty()) {
        // Another importer stored the same image since the check above.
        result.already_imported = true;
        return result;
    }
    result.download_id = as_int(id_rows.at(0).at(0));
    // The one parameter shared by the insert statements below. They cast $1 to BIGINT because it
    // stands alone in a select list, where the server has no column to take its type from.
    const sql_row download{result.download_id};

    // Temporary tables last as long as the connection. A second import through the same store
    // finds them in place, possibly with the rows of the one before, so they are emptied before
    // use.
    db_->exec_script(staging_sql);
    // A server never vacuums temporary tables: emptied by DELETE they would
    // grow with every import of the session.
    db_->exec_script(db_->dialect() == sql_dialect::postgresql ? "TRUNCATE staged_readings, staged_events"
                                                              : "DELETE FROM staged_readings; DELETE FROM staged_events");
    // All the image's readings are kept beside the staged ones, since the number of duplicates is
    // worked out from their total.
    const std::vector<sql_row> readings = image_readings(a).rows();
    std::vector<sql_row> staged = compare_with_stored(readings, result);
    db_->append_rows("staged_readings", staged_columns, staged);
    step(import_step::readings_staged);

    // The stored reading stays as it is, and the differing one is only recorded. The primary key
    // of conflicts includes the raw fields and the unit, so the same deviation offered by several
    // images is kept once, although each import counts it in its own total.
    db_->execute("INSERT INTO conflicts (serial, kind, at, reading, aux, flags, value, unit, download_id)"
                 " SELECT serial, kind, at, reading, aux, flags, value, unit, CAST($1 AS BIGINT)"
                 " FROM staged_readings WHERE conflict = 1 ON CONFLICT DO NOTHING",
                 download);
    // Another importer may have stored some of the new readings meanwhile;
    // they count as already stored.
    const std::string insert_readings =
        "INSERT INTO readings (serial, kind, at, reading, aux, flags, value, unit, download_id)"
        " SELECT serial, kind, at, reading, aux, flags, value, unit, CAST($1 AS BIGINT)"
        " FROM staged_readings WHERE conflict = 0 ON CONFLICT DO NOTHING";
    // RETURNING lists just the rows really inserted, so the list and the count agree even when ON
    // CONFLICT skipped some. Without a request for the list, the number of changed rows is enough
    // and no rows are built.
    if (source.report_added) {
        result.added_readings = added_readings_of(
            db_->query(insert_readings + " RETURNING kind, at, reading, aux, flags, value, unit, download_id", download));
        result.readings_new = static_cast<std::int64_t>(result.added_readings.size());
    } else {
        result.readings_new = db_->execute(insert_readings, download);
    }
    // Whatever is neither new nor in conflict was there before: 100 readings with 30 new and 2
    // conflicts leave 68 duplicates.
    result.readings_duplicate =
        static_cast<std::int64_t>(readings.size()) - result.readings_new - result.conflicts;
    // Only rows staged without a conflict can have changed the readings, so their span is what
    // needs packing. It runs from the earliest to the latest new instant of the kind, and the
    // periods in between are packed again too.
    for (std::int64_t kind = 0; kind < 3; ++kind) {
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        for (const sql_row& r : staged)
            if (as_int(r[1]) == kind && as_int(r[8]) == 0)
                first = std::min(first, as_int(r[2])), last = std::max(last, as_int(r[2]));
        // With no new reading of this kind the limits keep their starting values, first above
        // last, and the packed periods are left alone.
        if (first <= last) rebuild_periods(serial, kind, first, last);
    }
    step(import_step::readings_merged);

    db_->append_rows("staged_events", {"serial", "kind", "at", "new_at", "nth", "ring_order"}, event_rows(a));
    // The "WHERE true" is for SQLite, whose parser could otherwise take the ON after a SELECT's
    // table for a join condition.
    const std::string insert_events = "INSERT INTO events (serial, kind, at, new_at, nth, download_id, ring_order)"
                                      " SELECT serial, kind, at, new_at, nth, CAST($1 AS BIGINT), ring_order"
                                      " FROM staged_events WHERE true ON CONFLICT DO NOTHING";
    if (source.report_added) {
        // RETURNING promises no order; the ring's order is the events' own.
        std::vector<sql_row> rows = db_->query(insert_events + " RETURNING kind, at, new_at, ring_order", download);
        std::sort(rows.begin(), rows.end(), [](const sql_row& a, const sql_row& b) { return as_int(a[3]) < as_int(b[3]); });
        for (const sql_row& r : rows) result.added_events.push_back(event_of(r));
        result.events_new = static_cast<std::int64_t>(result.added_events.size());
    } else {
        result.events_new = db_->execute(insert_events, download);
    }
    step(import_step::events_merged);

    // The download row had to be inserted early for its id, with these counts at their default of
    // 0. They are known only now, and the same transaction fills them in.
    db_->execute("UPDATE downloads SET readings_new = $1, readings_duplicate = $2, conflicts = $3, events_new = $4"
                 " WHERE id = $5",
                 {result.readings_new, result.readings_duplicate, result.conflicts, result.events_new,
                  result.download_id});
    // Reported before the commit, which can still fail; success is known only when the method
    // returns.
    step(import_step::committing);
    t.commit();
    return result;
}

// Sorts the image's rows into three groups: duplicates are dropped, differing ones come back with
// conflict 1 and are counted, unknown ones come back with conflict 0. Nothing is written here, so
// the caller can stage the result in one go.
std::vector<sql_row> history_store::compare_with_stored(const std::vector<sql_row>& image, import_result& result) {
    // The stored readings over the image's span, per kind: a range of the key,
    // so the cost follows the image, not the size of the history.
    struct stored_key {
        std::int64_t reading, aux, flags;
        std::string unit;
    };
    // One map per kind, indexed by the kind's code, from instant to stored reading.
    std::unordered_map<std::int64_t, stored_key> stored[3];
    // The rows of an image belong to one meter, so the first one speaks for all. With no rows the
    // 0 is never used, because each kind is skipped below.
    const std::int64_t serial = image.empty() ? 0 : as_int(image.front()[0]);
    for (std::int64_t kind = 0; kind < 3; ++kind) {
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        for (const sql_row& r : image)
            if (as_int(r[1]) == kind) first = std::min(first, as_int(r[2])), last = std::max(last, as_int(r[2]));
        // A kind the image does not contain costs no query.
        if (first > last) continue;
        for (const sql_row& r : db_->query("SELECT at, reading, aux, flags, unit FROM readings"
                                           " WHERE serial = $1 AND kind = $2 AND at >= $3 AND at <= $4",
                                           {serial, kind, first, last}))
            stored[kind].emplace(as_int(r[0]), stored_key{as_int(r[1]), as_int(r[2]), as_int(r[3]), as_text(r[4])});
    }
    std::vector<sql_row> staged;
    for (const sql_row& r : image) {
        const auto& known = stored[as_int(r[1])];
        const auto it = known.find(as_int(r[2]));
        std::int64_t conflict = 0;
        if (it != known.end()) {
            const stored_key& k = it->second;
            // The computed value is not compared. A reading with equal raw fields and unit is a
            // duplicate even when its value differs.
            if (k.reading == as_int(r[3]) && k.aux == as_int(r[4]) && k.flags == as_int(r[5]) && k.unit == as_text(r[7]))
                continue; // a duplicate
            conflict = 1;
            ++result.conflicts;
        }
        staged.push_back(r);
        // Column 8 is the conflict mark, which image_readings left at 0.
        staged.back()[8] = conflict;
    }
    return staged;
}

// Collects the totals with one grouped query per table and joins them here by serial. A single SQL
// join over readings, downloads and conflicts would multiply the counts with each other. A meter
// without rows in a table keeps the defaults of its summary.
std::vector<meter_summary> history_store::meters() {
    std::vector<meter_summary> out;
    std::unordered_map<std::int64_t, std::size_t> index;
    for (const sql_row& r : db_->query("SELECT serial, description FROM meters ORDER BY serial")) {
        // The position is noted before the push, so it is the one the new summary gets.
        index[as_int(r[0])] = out.size();
        meter_summary m;
        m.serial = static_cast<std::int32_t>(as_int(r[0]));
        m.description = as_text(r[1]);
        out.push_back(std::move(m));
    }
    for (const sql_row& r : db_->query("SELECT serial, kind, COUNT(*), MIN(at), MAX(at) FROM readings GROUP BY serial, kind")) {
        const auto it = index.find(as_int(r[0]));
        const auto kind = as_int(r[1]);
        // Readings carry no foreign key, so a row may name a serial that meters lacks; it is
        // passed over, as is a kind that does not fit the arrays.
        if (it == index.end() || kind < 0 || kind > 2) continue;
        meter_summary& m = out[it->second];
        m.readings[kind] = as_int(r[2]);
        m.first[kind] = as_int(r[3]);
        m.last[kind] = as_int(r[4]);
    }
    for (const sql_row& r : db_->query("SELECT serial, COUNT(*) FROM downloads GROUP BY serial"))
        if (const auto it = index.find(as_int(r[0])); it != index.end()) out[it->second].downloads = as_int(r[1]);
    for (const sql_row& r : db_->query("SELECT serial, COUNT(*) FROM conflicts GROUP BY serial"))
        if (const auto it = index.find(as_int(r[0])); it != index.end()) out[it->second].conflicts = as_int(r[1]);
    return out;
}

// Both limits are period starts and both are included. Periods without a row are left out, so the
// result can have holes.
std::vector<period_cells> history_store::periods(std::int32_t serial, archive_kind kind, std::int64_t first_start,
                                                 std::int64_t last_start) {
    // The path for a version 1 store opened for reading: the same blocks, collected from the
    // single readings. As in rebuild_periods, the range begins one minute after the first start.
    if (!packed_periods_) {
        period_collector collected(kind);
        for_each_cell(serial, kind, first_start + 1, period_end(kind, last_start),
                      [&collected](std::int64_t at, const arc_cell& cell) { collected.add(at, cell); });
        return std::move(collected.periods());
    }
    std::vector<period_cells> out;
    const auto cells = static_cast<std::size_t>(cells_per_block(kind));
    db_->query_each("SELECT start, cells FROM periods WHERE serial = $1 AND kind = $2 AND start >= $3 AND start <= $4"
                    " ORDER BY start",
                    {std::int64_t(serial), std::int64_t(static_cast<int>(kind)), first_start, last_start},
                    [&](const sql_cursor& c) {
                        period_cells& p = out.emplace_back();
                        p.start = c.integer(0);
                        // Cells beyond the count of this kind are not touched by the unpacking and
                        // have to read as absent.
                        p.cells.fill(absent_cell);
                        // A text that does not unpack ends the whole read with an error, so no
                        // partly filled block reaches a caller.
                        if (!unpack_cells(c.text(1), std::span(p.cells.data(), cells)))
                            throw history_db_error("the history database " + db_->location() +
                                                   " holds a damaged period of meter " + std::to_string(serial));
                    });
    return out;
}

std::vector<std::pair<std::int32_t, std::string>> history_store::meter_names() {
    std::vector<std::pair<std::int32_t, std::string>> out;
    db_->query_each("SELECT serial, description FROM meters ORDER BY serial", {}, [&out](const sql_cursor& c) {
        // The cursor's text is valid only during this call, hence the copy into a string.
        out.emplace_back(static_cast<std::int32_t>(c.integer(0)), std::string(c.text(1)));
    });
    return out;
}

void history_store::set_description(std::int32_t serial, const std::string& description) {
    write_transaction t(*db_);
    // No changed row means that the meter is unknown. The exception leaves before the commit, so
    // the transaction is rolled back.
    if (db_->execute("UPDATE meters SET description = $1 WHERE serial = $2", {description, std::int64_t(serial)}) == 0)
        throw std::invalid_argument("no meter with serial number " + std::to_string(serial) + " in the history");
    t.commit();
}

std::string history_store::description(std::int32_t serial) {
    const auto rows = db_->query("SELECT description FROM meters WHERE serial = $1", {std::int64_t(serial)});
    // An unknown meter and one without a description both give an empty text.
    return rows.empty() ? std::string() : as_text(rows.front()[0]);
}

// Both ends are included, and the rows come in time order through the cursor, without an sql_row
// for each.
std::vector<stored_reading> history_store::readings(std::int32_t serial, archive_kind kind, std::int64_t from,
                                                    std::int64_t to) {
    std::vector<stored_reading> out;
    db_->query_each("SELECT at, reading, aux, flags, value, unit, download_id FROM readings"
                    " WHERE serial = $1 AND kind = $2 AND at >= $3 AND at <= $4 ORDER BY at",
                    {std::int64_t(serial), std::int64_t(static_cast<int>(kind)), from, to},
                    [&out](const sql_cursor& c) {
                        stored_reading r;
                        r.at = c.integer(0);
                        r.reading = static_cast<std::int32_t>(c.integer(1));
                        r.aux = static_cast<std::uint16_t>(c.integer(2));
                        r.flags = static_cast<std::uint8_t>(c.integer(3));
                        r.value = c.real(4);
                        r.unit = c.text(5);
                        r.download_id = c.integer(6);
                        out.push_back(std::move(r));
                    });
    return out;
}

void history_store::for_each_cell(std::int32_t serial, archive_kind kind, std::int64_t from, std::int64_t to,
                                  const std::function<void(std::int64_t, const arc_cell&)>& each) {
    db_->query_each("SELECT at, reading, aux, flags FROM readings"
                    " WHERE serial = $1 AND kind = $2 AND at >= $3 AND at <= $4 ORDER BY at",
                    {std::int64_t(serial), std::int64_t(static_cast<int>(kind)), from, to},
                    [&each](const sql_cursor& c) {
                        // Rebuilds the cell from its raw fields, the reverse of what
                        // image_readings stored. The closing 1 marks it present, since a row
                        // exists only for a cell that was.
                        each(c.integer(0), arc_cell{static_cast<std::int32_t>(c.integer(1)),
                                                    static_cast<std::uint16_t>(c.integer(2)),
                                                    static_cast<std::uint8_t>(c.integer(3)), 1});
                    });
}

std::optional<std::pair<std::int64_t, std::int64_t>> history_store::reading_range(std::int32_t serial,
                                                                                 archive_kind kind) {
    // One aggregate a subquery: each end is then one step down the key, not a scan.
    const auto rows = db_->query("SELECT (SELECT MIN(at) FROM readings WHERE serial = $1 AND kind = $2),"
                                 " (SELECT MAX(at) FROM readings WHERE serial = $1 AND kind = $2)",
                                 {std::int64_t(serial), std::int64_t(static_cast<int>(kind))});
    // The query gives one row even for a meter without readings, with NULL in both columns, so the
    // NULL is what has to be tested.
    if (rows.empty() || std::holds_alternative<std::monostate>(rows[0][0])) return std::nullopt;
    return std::pair{as_int(rows[0][0]), as_int(rows[0][1])};
}

std::vector<stored_event> history_store::events(std::int32_t serial, std::int64_t to) {
    std::vector<stored_event> out;
    // Events of the same minute are ordered by download first and then by their place in that
    // download's ring.
    for (const sql_row& r : db_->query("SELECT kind, at, new_at FROM events WHERE serial = $1 AND at <= $2"
                                       " ORDER BY at, download_id, ring_order",
                                       {std::int64_t(serial), to})) {
        stored_event e;
        e.kind = static_cast<std::uint8_t>(as_int(r[0]));
        e.at = as_int(r[1]);
        e.new_at = as_int(r[2]);
        out.push_back(e);
    }
    return out;
}

// Pairs each differing reading with the one that is stored for the same meter, kind and instant.
// Result columns 1 to 7 are the stored reading and 8 to 14 the offered one, in the order
// reading_of expects.
std::vector<stored_conflict> history_store::conflicts(std::int32_t serial) {
    std::vector<stored_conflict> out;
    for (const sql_row& r : db_->query(
             "SELECT c.kind, r.at, r.reading, r.aux, r.flags, r.value, r.unit, r.download_id,"
             " c.at, c.reading, c.aux, c.flags, c.value, c.unit, c.download_id"
             " FROM conflicts c JOIN readings r ON r.serial = c.serial AND r.kind = c.kind AND r.at = c.at"
             " WHERE c.serial = $1 ORDER BY c.kind, c.at, c.download_id",
             {std::int64_t(serial)})) {
        stored_conflict c;
        c.kind = static_cast<archive_kind>(as_int(r[0]));
        c.stored = reading_of(r, 1);
        c.offered = reading_of(r, 8);
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::pair<std::int32_t, std::string>> history_store::last_imports() {
    std::vector<std::pair<std::int32_t, std::string>> out;
    // MAX compares the times as text, which gives the latest one as long as they share the format
    // of utc_now_text().
    for (const sql_row& r : db_->query("SELECT serial, MAX(imported_at) FROM downloads GROUP BY serial ORDER BY serial"))
        out.emplace_back(static_cast<std::int32_t>(as_int(r[0])), as_text(r[1]));
    return out;
}

// The latest download is the one with the newest meter clock, not the one imported last, so adding
// an old file afterwards does not bring back old parameters. Downloads without a clock come last,
// because the IS NULL test sorts false before true, and the higher id decides between equals.
std::optional<download_info> history_store::latest_download(std::int32_t serial) {
    const auto rows = db_->query(
        "SELECT id, imported_at, origin, digest, meter_clock, params_ok, total_volume, operating_time, volume_scale,"
        " medium, memory_units, units_minute, units_hour, units_day FROM downloads WHERE serial = $1"
        " ORDER BY (meter_clock IS NULL), meter_clock DESC, id DESC LIMIT 1",
        {std::int64_t(serial)});
    if (rows.empty()) return std::nullopt;
    const sql_row& r = rows.front();
    download_info d;
    d.id = as_int(r[0]);
    d.imported_at = as_text(r[1]);
    d.origin = as_text(r[2]);
    d.digest = as_text(r[3]);
    // A negative time stands for "no clock", and import_archive likewise takes a clock only when
    // this is 0 or more.
    d.params.time_of_day = -1.0;
    if (!std::holds_alternative<std::monostate>(r[4])) {
        d.meter_clock = as_int(r[4]);
        // Splits the stored minute back into the date and time fields the parameters use. Seconds
        // are 0 because the clock was stored in whole minutes.
        const date_parts t = decode_date_time(day_count_of(*d.meter_clock));
        d.params.year = static_cast<std::uint16_t>(t.year);
        d.params.month = static_cast<std::uint16_t>(t.month);
        d.params.day = static_cast<std::uint16_t>(t.day);
        d.params.time_of_day = safe_time(t.hour, t.minute, 0);
    }
    d.params_ok = as_int(r[5]) != 0;
    d.params.total_volume = static_cast<std::int32_t>(as_int(r[6]));
    d.params.operating_time = static_cast<std::int32_t>(as_int(r[7]));
    d.params.volume_scale = static_cast<std::uint8_t>(as_int(r[8]));
    d.params.medium = static_cast<std::uint8_t>(as_int(r[9]));
    d.memory_units = static_cast<std::uint8_t>(as_int(r[10]));
    // Columns 11 to 13 are the units of minute, hour and day, the order in which load_history
    // reads them.
    for (int k = 0; k < 3; ++k) d.units[k] = static_cast<std::uint8_t>(as_int(r[11 + k]));
    return d;
}

} // namespace tavlar::history
