// The meter history: meters, downloads, readings and events of every archive
// read, merged into one store per site (schema in docs/history.md).
//
// Merge rules of an import: an image already imported (same digest) changes
// nothing; a reading already stored with the same contents is a duplicate;
// a reading for a meter, kind and instant not yet stored is added; a reading
// that differs from the stored one is kept as a conflict (the stored reading
// stays) and counted. Each import is one transaction.
#pragma once

#include "archive_load.h"
#include "history_db.h"
#include "period_cells.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlar::history {

// One archive to import: the decoded model and where it came from.
struct import_source {
    const loaded_archive* archive = nullptr;
    std::string digest;      // image_digest of the image blocks
    std::string origin;      // file path, or the port of a download
    std::string imported_at; // UTC, "YYYY-MM-DDTHH:MM:SSZ"; now when empty
    // Return the rows the merge added (readings and events), for callers that
    // pass them on (publishing); off by default, as most callers only count.
    bool report_added = false;
};

struct added_reading; // defined below
struct stored_event;

// What an import changed.
struct import_result {
    bool already_imported = false; // the same image was imported before: nothing changed
    std::int64_t download_id = 0;
    std::int32_t serial = -1;
    std::int64_t readings_new = 0, readings_duplicate = 0, conflicts = 0;
    std::int64_t events_new = 0;
    // With import_source::report_added: exactly the rows this import stored.
    std::vector<added_reading> added_readings;
    std::vector<stored_event> added_events;
};

// Steps of an import, for progress (and for tests that stop an import midway).
enum class import_step { started, readings_staged, readings_merged, events_merged, committing };
using import_progress = std::function<void(import_step)>;

// A stored reading.
struct stored_reading {
    std::int64_t at = 0; // minute instant of the reading (end of its interval)
    std::int32_t reading = 0;
    std::uint16_t aux = 0;
    std::uint8_t flags = 0;
    double value = 0.0;
    std::string unit; // "m3" or "t"
    std::int64_t download_id = 0;
};

struct stored_event {
    std::int64_t at = 0, new_at = 0;
    std::uint8_t kind = 0;
};

// A reading the merge added, with its kind.
struct added_reading {
    archive_kind kind = archive_kind::hour;
    stored_reading reading;
};

// A reading that came later and differs from the stored one.
struct stored_conflict {
    archive_kind kind = archive_kind::hour;
    stored_reading stored, offered;
};

struct meter_summary {
    std::int32_t serial = 0;
    std::string description;
    std::int64_t downloads = 0, conflicts = 0;
    std::int64_t readings[3] = {0, 0, 0};             // by kind code
    std::optional<std::int64_t> first[3], last[3];    // by kind code
};

// The latest download of a meter (by the meter's clock, then by import order).
struct download_info {
    std::int64_t id = 0;
    std::string imported_at, origin, digest;
    std::optional<std::int64_t> meter_clock;
    device_params params{};
    bool params_ok = false;
    std::uint8_t memory_units = 0;
    std::uint8_t units[3] = {0, 0, 0}; // units flags by kind code
};

class history_store {
public:
    // Opens the store at a location (SQLite path or postgresql:// URI). A
    // writer creates the schema when it is new (and brings an older one up to
    // date); a reader refuses a store that does not exist and changes nothing.
    // Throws history_db_error.
    explicit history_store(const std::string& location, db_access access = db_access::write);
    explicit history_store(std::unique_ptr<history_db> db);

    history_db& db() { return *db_; }

    // Merges one archive; throws history_db_error (nothing is then changed) or
    // std::invalid_argument for an archive the history cannot hold.
    import_result import_archive(const import_source& source, const import_progress& progress = {});

    // Every meter with its counts; counting reads every reading of the store.
    std::vector<meter_summary> meters();
    // The serial numbers and descriptions of the meters alone, by serial: no reading is read.
    std::vector<std::pair<std::int32_t, std::string>> meter_names();
    void set_description(std::int32_t serial, const std::string& description);
    std::string description(std::int32_t serial);

    // Readings of a meter and kind with from <= at <= to, by instant.
    std::vector<stored_reading> readings(std::int32_t serial, archive_kind kind, std::int64_t from,
                                         std::int64_t to);
    // The same readings as the model's cells, handed over one by one without
    // building a row each.
    void for_each_cell(std::int32_t serial, archive_kind kind, std::int64_t from, std::int64_t to,
                       const std::function<void(std::int64_t at, const arc_cell& cell)>& each);
    // The periods of a kind with first_start <= start <= last_start, by start,
    // from the packed rows: the read that fills the viewer's model. A store
    // of before the packed rows (opened by a reader, so not brought up to
    // date) gives them from the readings.
    std::vector<period_cells> periods(std::int32_t serial, archive_kind kind, std::int64_t first_start,
                                      std::int64_t last_start);
    // First and last reading instant of a kind, nothing when none is stored.
    std::optional<std::pair<std::int64_t, std::int64_t>> reading_range(std::int32_t serial, archive_kind kind);
    // Events of a meter with at <= to, by instant then by the order they were stored.
    std::vector<stored_event> events(std::int32_t serial, std::int64_t to);
    std::vector<stored_conflict> conflicts(std::int32_t serial);
    std::optional<download_info> latest_download(std::int32_t serial);
    // When each meter's latest download was imported (UTC "YYYY-MM-DDTHH:MM:SSZ"), by serial.
    std::vector<std::pair<std::int32_t, std::string>> last_imports();

private:
    void create_schema();
    void check_schema();
    // Packs anew the periods holding readings with from <= at <= to.
    void rebuild_periods(std::int64_t serial, std::int64_t kind, std::int64_t from, std::int64_t to);
    bool packed_periods_ = true;
    // The image's readings that are new or differ from the stored ones (a
    // last column says which), counting the conflicts into result.
    std::vector<sql_row> compare_with_stored(const std::vector<sql_row>& image, import_result& result);
    std::unique_ptr<history_db> db_;
};

// The UTC time now as "YYYY-MM-DDTHH:MM:SSZ"; `seconds_ago` earlier when given.
std::string utc_now_text(std::int64_t seconds_ago = 0);

} // namespace tavlar::history
