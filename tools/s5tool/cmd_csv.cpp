// s5tool csv: the table of readings of an archive kind as comma-separated values.
#include "cmd_report.h"
#include "csv_export.h"
#include "subcommand.h"

#include <cstdio>

namespace s5tool {
namespace {

int run_csv(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string output;
    take_option(args, "o", output);
    const auto setup = read_report_setup(args);
    tavlar::report_request& r = setup->request;
    tavlar::table_request t;
    t.kind = r.kind;
    t.period = r.period;
    t.options = {tavlar::v_column_mode::abs, false, 0};
    t.scale = setup->archive.params.volume_scale;
    t.texts = r.texts;
    t.date_pattern = r.date_pattern;
    const tavlar::report_table table = tavlar::build_table(setup->archive.archive, t);
    if (table.truncated)
        std::fprintf(stderr, "s5tool csv: the period holds more than %zu rows; the table stops there\n",
                     tavlar::max_table_rows);
    emit_lines(tavlar::table_csv_lines(table, r.kind, setup->archive.archive.mass_units(r.kind)), output,
               setup->overwrite);
    return 0;
}

const subcommand_registrar csv_command({
    "csv",
    "write the readings of an archive as comma-separated values",
    std::string("csv FILE [--kind minute|hour|day] [options] [-o OUT]\n") + report_options_usage +
        "  One line per table row: time (YYYY-MM-DDTHH:MM), reading, increment,\n"
        "  consumption per hour (3 decimals, empty without a reading) and the note.\n",
    run_csv,
});

} // namespace
} // namespace s5tool
