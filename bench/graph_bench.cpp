// Time to draw the largest table on the Graph page, and of one pan, zoom and
// undo-zoom step as the viewer runs them: the page wired to the document, every
// step applying the free period and rebuilding all views (table, text report,
// abnormal situations, temporary report file, graph).
// The archive is the largest minute archive the generator makes (memory code 4,
// full, one month and one day of the other archives).
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen build/bench/graph_bench
#include "archive_gen.h"
#include "image_slot.h"

#include "archive_document.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_document.h"
#include "ui/viewing/graph_page.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct figures {
    double median = 0.0, max = 0.0;
};

// Runs `work` `runs` times (each run may prepare with `before`, untimed).
figures measure(int runs, const std::function<void(int)>& work, const std::function<void(int)>& before = nullptr) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) before(i);
        const auto t0 = clock_type::now();
        work(i);
        ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char* what, int runs, figures f) {
    std::printf("%-58s %2d runs: median %7.2f ms, max %7.2f ms\n", what, runs, f.median, f.max);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    s5sim::gen_options o;
    o.memory_code = 4;
    o.months = 1;
    o.days = 1;
    o.full = true;
    o.seed = 3;
    const std::string file = dir.filePath(QStringLiteral("largest.ss5")).toStdString();
    if (!surel::test::save_image_file(s5sim::render(s5sim::make_model(o)), 4, 1, file)) {
        std::fprintf(stderr, "graph_bench: the archive file was not written\n");
        return 1;
    }

    tavlar::archive_document doc;
    doc.set_report_folder(dir.path().toStdString()); // the viewer writes its temporary report there
    tavlar::file_result loaded;
    if (doc.load_archive_file(file, loaded) != tavlar::load_status::loaded) {
        std::fprintf(stderr, "graph_bench: the archive file was not loaded\n");
        return 1;
    }
    doc.archive_refresh();
    tavlar::graph_page page;
    page.resize(800, 500);
    page.show();
    tavlar::connect_graph_page(doc, page);
    doc.select_archive_kind(tavlar::archive_kind::minute);
    const std::size_t rows = doc.table().table.rows.size();
    std::printf("minute archive over the whole archive: %zu rows, window 800 x 500\n", rows);

    const int runs = 15;
    // The graph alone, as the last step of a rebuild gives it the table.
    print("graph of the whole table: points, axes, title, drawing", runs, measure(runs, [&](int) {
              doc.graph_hook(tavlar::graph_hook_input{doc.table().table.rows, doc.kind(), doc.period(),
                                                      doc.archive_range(), false, doc.serial(), false});
          }));

    // Pan steps of 10 minutes, alternately right and left, over the whole table.
    const double step = 10.0 / 1440;
    print("pan step (10 minutes) with refresh_views", runs, measure(runs, [&](int i) {
              const QCPRange r = page.Chart1->xAxis->range();
              const double shift = i % 2 ? -step : step;
              page.pan_to({r.lower + shift, r.upper + shift});
          }));

    // Zoom to the whole table less 1 % on each side, then back to the whole archive.
    const QCPRange whole = page.Chart1->xAxis->range();
    const double margin = whole.size() / 100;
    print("zoom step (whole table less 2 %) with refresh_views", runs,
          measure(runs, [&](int) { page.zoom_to({whole.lower + margin, whole.upper - margin}); },
                  [&](int) { page.undo_zoom(); }));
    print("undo-zoom step with refresh_views", runs,
          measure(runs, [&](int) { page.undo_zoom(); },
                  [&](int) { page.zoom_to({whole.lower + margin, whole.upper - margin}); }));
    // The mouse over the chart at the far end of the table (the read-out looks
    // the row up from the start): field, label and line on their own layer.
    const QCPRange shown = page.Chart1->xAxis->range();
    print("hover read-out near the last row, label repainted", runs, measure(runs, [&](int i) {
              page.read_out(shown.upper - (i % 2 ? 2.0 : 3.0) / 1440);
          }));
    std::printf("rows after the last step: %zu\n", doc.table().table.rows.size());
    return 0;
}
