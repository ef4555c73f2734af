// The viewer's archive model built from the history instead of an image: the
// same blocks, cells, serial number, parameters and events, so every view
// (and every report builder of the core) works on it as on a file.
#pragma once

#include "archive_load.h"
#include "history_store.h"
#include "date_time.h"

#include <cstdint>
#include <optional>

namespace tavlar::history {

struct history_request {
    std::int32_t serial = 0;
    // Day counts, as a reporting period gives them: the blocks that hold the
    // readings of [from, to] and their neighbours (for increments) are read.
    double from = 0.0, to = 0.0;
    // Kinds to read, by kind code (minute, hour, day); the others stay empty.
    bool kinds[3] = {true, true, true};
    // The events (abnormal-situations view); the table reports do without them.
    bool events = true;
};

// The model of a meter's history over a period. Parameters and units come
// from the meter's latest download; a block exists for every period that
// holds at least one stored reading. model_ok is false when the history has
// no download of the meter.
loaded_archive load_history(history_store& store, const history_request& request);

// Earliest block start and latest block end over the stored readings of all
// kinds, as archive_time_range gives them for an image; nothing when the
// meter has no readings.
std::optional<time_range> history_time_range(history_store& store, std::int32_t serial);

// A meter's history over a reporting period, as `s5tool history report` and
// the viewer's history window read it.
struct history_view_request {
    std::int32_t serial = 0;
    // Day counts; an end not given is the end of the stored history.
    std::optional<double> from, to;
    bool kinds[3] = {true, true, true};
    bool events = true;
};

struct history_view {
    loaded_archive archive;
    report_period period;    // the period asked for, the stored range filling what was not given
    std::string description; // the one stored for the meter
};

// Throws std::runtime_error when the history holds no readings of the meter.
history_view load_history_view(history_store& store, const history_view_request& request);

} // namespace tavlar::history
