// Time to draw the largest table on the Graph page (20 000 rows of a minute
// archive), and of one pan step: the graph alone, and with the table and the
// text report of the new period built again as the views are.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bench/graph_bench
#include "../tests/tavlar/core/block_fixture.h"
#include "report_builder.h"
#include "viewing/graph_chart.h"
#include "viewing/graph_page.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using clock_type = std::chrono::steady_clock;

double best_ms(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock_type::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<hour_block> hours;
    for (int h = 0; h < 400; ++h) {
        hour_block b = tavlar::test::make_hour_block(2008, 3 + h / (24 * 31), 1 + h / 24 % 31, h % 24,
                                                     [=](int k) { return h * 600 + 10 * k; });
        if (h % 50 == 7)
            for (int k = 0; k < 30; ++k) b.cells[k].present = 0; // a few gaps
        hours.push_back(b);
    }
    tavlar::loaded_archive archive;
    archive.params.volume_scale = 3;
    archive.archive = tavlar::tarchive_g3(tavlar::test::make_descriptors(0, 0, 400), {}, {}, hours);
    const tavlar::time_range range = archive.archive.archive_time_range(0);

    const tavlar::builtin_texts texts(tavlar::language::russian);
    const tavlar::report_template tmpl;
    tavlar::report_request request;
    request.kind = tavlar::archive_kind::minute;
    request.period = tavlar::period_between(range.first, range.last);
    request.tmpl = &tmpl;
    request.texts = &texts;
    auto input_for = [&](const tavlar::report_request& r, std::vector<tavlar::table_row> rows) {
        tavlar::graph_input in;
        in.rows = std::move(rows);
        in.kind = r.kind;
        in.period = r.period;
        in.free = {r.period.start_instant(), r.period.end_instant()};
        in.archive_first = range.first;
        in.archive_last = range.last;
        in.serial = 1234;
        return in;
    };
    const tavlar::table_report report = tavlar::make_table_report(archive, request);
    const tavlar::graph_input whole = input_for(request, report.table.rows);

    tavlar::graph_page page;
    page.resize(800, 500);
    page.show();
    const double build = best_ms(10, [&] { page.show_archive(whole, false); });
    std::printf("graph of %zu rows (minute archive), build and draw:     best of 10: %7.2f ms\n",
                whole.rows.size(), build);

    // Pan steps of 10 minutes to the right over the whole table.
    double step = 10.0 / 1440;
    auto pan = [&] {
        const QCPRange r = page.Chart1->xAxis->range();
        page.pan_to({r.lower + step, r.upper + step});
    };
    const double alone = best_ms(10, pan);
    std::printf("pan step, graph alone (rows kept):                     best of 10: %7.2f ms\n", alone);

    // With an owner that builds the table and text report of the new period and shows its rows.
    QObject::connect(&page, &tavlar::graph_page::free_period_changed, &page, [&](double s, double e, bool keep) {
        tavlar::report_request r = request;
        r.period = tavlar::period_between(s, e);
        tavlar::table_report next = tavlar::make_table_report(archive, r);
        page.show_archive(input_for(r, std::move(next.table.rows)), keep);
    });
    page.show_archive(whole, false);
    const double with_views = best_ms(10, pan);
    std::printf("pan step with table and text report of the new period: best of 10: %7.2f ms\n", with_views);
    return 0;
}
