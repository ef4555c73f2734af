// The table of readings of one archive kind over the reporting period: the
// grid the text report and the workbook show, and the row data the graph draws.
#pragma once

#include "archive_model.h"
#include "core_texts.h"
#include "date_time.h"
#include "report_template.h"
#include "text_report.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavlar {

// Data rows a table holds at most.
constexpr std::size_t max_table_rows = 20000;

// Values of one data row; -1 (and flags 255) where the row has none.
struct table_row {
    double time = 0.0;
    float v = -1.0f;
    float dv = -1.0f;
    std::uint8_t flags = 255;
};

// Which grid column shows what; -1 for a column the options leave out.
struct table_columns {
    int date = 0;
    int v = -1;
    int q = -1;
    int histogram = -1;
    int notes = 1;
};

struct report_table {
    text_grid grid;              // row 0 headings; one empty row when there is no data
    std::vector<table_row> rows; // one per data row of the grid
    table_columns columns;
    report_totals totals;
    bool truncated = false;      // the period held more than max_table_rows rows
};

struct table_request {
    archive_kind kind = archive_kind::hour;
    report_period period;
    table_options options;
    std::uint8_t scale = 0;        // volume scale exponent of the device parameters
    const text_source* texts = nullptr;
    std::string date_pattern = "dd.MM.yyyy"; // the system's short date format
    // Called with (block index, block count) while blocks are walked.
    std::function<void(std::size_t, std::size_t)> progress;
};

// The columns the options ask for, in order.
table_columns layout_columns(const table_options& options);

// Builds the table of the request's kind and period from the model.
report_table build_table(const tarchive_g3& archive, const table_request& request);

// The note of a row: "no data", "0", "1", "0; 1" or empty.
std::string note_text(std::uint8_t present, std::uint8_t next_flags, const text_source& texts);

} // namespace tavlar
