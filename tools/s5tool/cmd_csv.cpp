// s5tool csv: the table of readings of an archive kind as comma-separated values.
#include "cmd_report.h"
#include "csv_export.h"
#include "subcommand.h"

#include <cstdio>

namespace s5tool {
namespace {

// Takes kind, period, texts and date pattern from the report setup, builds the same archive's
// table with them and writes it as CSV lines.
int run_csv(report_cli& o) {
    const auto setup = read_report_setup(o);
    tavlar::report_request& r = setup->request;
    tavlar::table_request t;
    t.kind = r.kind;
    t.period = r.period;
    // The column options are fixed here and not taken from the command line.
    t.options = {tavlar::v_column_mode::abs, false, 0};
    t.scale = setup->archive.params.volume_scale;
    t.texts = r.texts;
    t.date_pattern = r.date_pattern;
    const tavlar::report_table table = tavlar::build_table(setup->archive.archive, t);
    // The notice goes to stderr, apart from the CSV lines. A truncated table is still written and
    // the exit status stays 0.
    if (table.truncated)
        std::fprintf(stderr, "s5tool csv: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    // Mass or volume is asked for the kind being exported, since the answer depends on the archive
    // kind.
    emit_lines(tavlar::table_csv_lines(table, r.kind, setup->archive.archive.mass_units(r.kind)), o.output,
               setup->overwrite);
    return 0;
}

const subcommand_registrar csv_command(cli_subcommand<report_cli>(
    "csv", "write the readings of an archive as comma-separated values", define_file_report, run_csv,
    "One line per table row: time (YYYY-MM-DDTHH:MM), reading, increment,\n"
    "consumption per hour (3 decimals, empty without a reading) and the note."));

} // namespace
} // namespace s5tool
