// Time to build the table and the text report of the largest archives: the
// minute archive of the biggest memory at full depth, and a minute archive
// long enough to reach the table's row limit.
#include "../tests/tavlar/core/block_fixture.h"
#include "../tests/tavlar/core/generated_archive.h"
#include "report_builder.h"

#include <chrono>
#include <cstdio>

namespace {

using clock_type = std::chrono::steady_clock;

// Builds the same report five times and prints the fastest, the run least disturbed by other work.
// The row and line counts are taken from the last run; the input does not change between runs.
void run(const char* name, const tavlar::loaded_archive& a) {
    const tavlar::builtin_texts texts(tavlar::language::russian);
    const tavlar::report_template tmpl;
    tavlar::report_request r;
    r.kind = tavlar::archive_kind::minute;
    const tavlar::time_range range = a.archive.archive_time_range(0);
    r.period = tavlar::period_between(range.first, range.last);
    // The request keeps the addresses of these two locals, so they must live as long as it is
    // used.
    r.tmpl = &tmpl;
    r.texts = &texts;
    double best = 1e9;
    std::size_t rows = 0, lines = 0;
    bool truncated = false;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = clock_type::now();
        const tavlar::table_report report = tavlar::make_table_report(a, r);
        // Read before the report goes out of scope, so freeing its rows and lines is not counted.
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
        best = std::min(best, ms);
        rows = report.table.rows.size();
        lines = report.lines.size();
        truncated = report.table.truncated;
    }
    std::printf("%-44s blocks %5zu  rows %6zu%s  lines %6zu  best of 5: %7.2f ms\n", name,
                a.archive.block_count(tavlar::archive_kind::minute), rows, truncated ? " (limit)" : "",
                lines, best);
}

} // namespace

int main() {
    s5sim::gen_options o;
    o.memory_code = 4;
    // One month and one day keep the other two archives small and leave the memory to the minute
    // archive.
    o.months = 1;
    o.days = 1;
    o.full = true;
    run("generated image, memory code 4, full minute", tavlar::test::archive_from_model(s5sim::make_model(o)));

    // Consecutive hours from 1 March 2008, 00:00: h = 399 is 17 March, 15:00. The reading grows by
    // 10 a minute and by 600 an hour, so it runs on without a jump from one block to the next.
    std::vector<hour_block> hours;
    for (int h = 0; h < 400; ++h)
        hours.push_back(tavlar::test::make_hour_block(2008, 3 + h / (24 * 31), 1 + h / 24 % 31, h % 24,
                                                      [=](int k) { return h * 600 + 10 * k; }));
    tavlar::loaded_archive synthetic;
    synthetic.params.volume_scale = 3;
    // The 400 in the descriptors has to match the number of hour blocks made above; months and
    // days are empty, in both places.
    synthetic.archive = tavlar::tarchive_g3(tavlar::test::make_descriptors(0, 0, 400), {}, {}, hours);
    run("synthetic minute archive of 400 hours", synthetic);
    return 0;
}
