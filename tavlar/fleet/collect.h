// Reading a fleet: the meters of one line one after another, each with its
// attempts, each image merged into the history store as it arrives. A meter
// that fails does not stop the others; what each meter gave is handed to the
// caller at once (a line on the console, messages to a broker).
#pragma once

#include "history_store.h"
#include "meter_reader.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlar::fleet {

// One meter to read: its network address and, when the device directory
// knows it, its serial number (so a meter that never answers is still named).
struct fleet_meter {
    std::uint8_t address = 0;
    std::optional<std::int32_t> serial;
};

struct collect_plan {
    std::vector<fleet_meter> meters;
    int attempts = 1;                                    // reads of a meter before it counts as failed
    std::chrono::milliseconds retry_wait{1000};          // pause between two attempts
    std::optional<std::string> keep_folder;              // archive files kept under FOLDER/<serial>/
    std::function<std::tm()> local_time;                 // names the kept files; the clock when empty
};

// What one meter gave.
struct meter_outcome {
    std::uint8_t address = 0;
    std::int32_t serial = -1;     // -1 when neither the image nor the directory gave one
    bool ok = false;              // read and merged
    bool read = false;            // an image arrived (the merge may still have failed)
    std::string error;            // why not ok, in the acquisition's or the store's words
    int attempts = 0;             // attempts made
    std::int32_t frames = 0;      // image blocks read
    std::int64_t readings_new = 0, conflicts = 0, events_new = 0;
    std::string read_at;          // UTC "YYYY-MM-DDTHH:MM:SSZ" of the end of the read
    double line_seconds = 0;      // time on the line, every attempt included
    double own_seconds = 0;       // decoding and keeping the file, then merge and `done`
    std::string kept_file;        // the archive file written, when asked
};

// What the merge of a meter's image added, and what a consumer needs to name
// its values: passed with the outcome of a meter that was read and merged.
struct merged_meter {
    const history::import_result* merged = nullptr;
    const loaded_archive* archive = nullptr;
    std::string description; // of the history (set with "history meters --description")
};

using meter_done = std::function<void(meter_outcome&, const merged_meter*)>;

// Reads every meter of the plan in order. Each meter's merge, and then
// `done`, run on a thread of their own while the next meter is read: one
// meter at a time and in the plan's order, never two at once (its time is
// added to own_seconds). Store failures for one meter are that meter's
// failure; the run goes on. The store is used by one thread at a time.
std::vector<meter_outcome> collect(const collect_plan& plan, const meter_reader& reader,
                                   history::history_store& store, const meter_done& done = {});

// The file a kept image goes to: FOLDER/<serial>/DD_MM_YY__H.ss5, as the
// auto-load names its files, one folder per meter.
std::string kept_file_name(const std::string& folder, std::int32_t serial, const std::tm& local);

} // namespace tavlar::fleet
