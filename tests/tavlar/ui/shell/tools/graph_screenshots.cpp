// Pictures of the Graph page: the hour archive of a generated image, and a
// zoomed piece of its minute archive around a gap.
#include "graph_screenshots.h"

#include "../../../core/generated_archive.h"
#include "report_table.h"
#include "ui/shell/mainun.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>

namespace {

tavlar::graph_input graph_of(const tavlar::loaded_archive& a, tavlar::archive_kind kind, double from, double to) {
    const tavlar::builtin_texts texts(tavlar::language::russian); // the graph uses no table texts
    tavlar::table_request r;
    r.kind = kind;
    r.period = tavlar::period_between(from, to);
    r.scale = a.params.volume_scale;
    r.texts = &texts;
    tavlar::graph_input in;
    in.rows = tavlar::build_table(a.archive, r).rows;
    in.kind = kind;
    in.period = r.period;
    in.free = {from, to};
    const tavlar::time_range range = a.archive.archive_time_range(0);
    in.archive_first = range.first;
    in.archive_last = range.last;
    in.serial = a.serial;
    in.mass_units = a.archive.mass_units(kind);
    return in;
}

} // namespace

bool save_graph_pictures(tavlar::Tmainform& main, const QString& folder, const char* suffix) {
    const tavlar::loaded_archive a = tavlar::test::archive_from_model(s5sim::make_model(s5sim::gen_options{}));
    const tavlar::time_range range = a.archive.archive_time_range(0);
    const tavlar::graph_input all_hours = graph_of(a, tavlar::archive_kind::hour, range.first, range.last);
    double last_hour = range.last;
    for (const tavlar::table_row& row : all_hours.rows)
        if (row.v >= 0) last_hour = row.time;
    main.pagecontrol1->setCurrentWidget(main.graph_sheet);
    tavlar::graph_page& page = *main.graph_panel;

    // A minute-archive gap with data on both sides, shown over three hours.
    const tavlar::graph_input minutes = graph_of(a, tavlar::archive_kind::minute, range.first, range.last);
    double gap = range.last - 0.1;
    for (std::size_t i = 60; i + 60 < minutes.rows.size(); ++i)
        if (minutes.rows[i].v < 0 && minutes.rows[i - 60].v >= 0 && minutes.rows[i + 60].v >= 0) {
            gap = minutes.rows[i].time;
            break;
        }
    const struct {
        tavlar::graph_input input;
        const char* name;
        bool zoom; // drawn as after a zoom rectangle around the line
    } shots[] = {
        {graph_of(a, tavlar::archive_kind::hour, last_hour - 7, last_hour), "graph-hour", false},
        {graph_of(a, tavlar::archive_kind::minute, gap - 1.5 / 24, gap + 1.5 / 24), "graph-minute-gap", true},
    };
    // The kind list shows each picture's kind; the document's is put back after.
    const int kind_shown = main.arcsell_combo->currentIndex();
    // Drawn as the page shows them, without handing the periods to the held archive.
    const QSignalBlocker quiet(&page);
    for (const auto& shot : shots) {
        main.arcsell_combo->setCurrentIndex(int(shot.input.kind));
        page.show_archive(shot.input, false);
        if (shot.zoom) {
            float lo = 1e30f, hi = -1e30f;
            for (const tavlar::table_row& row : shot.input.rows)
                if (row.v >= 0) lo = std::min(lo, row.v), hi = std::max(hi, row.v);
            const double pad = std::max(1.0, (hi - lo) * 0.2);
            page.Chart1->yAxis->setRange(lo - pad, hi + pad);
            page.zoom_to({page.Chart1->xAxis->range().lower, page.Chart1->xAxis->range().upper});
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString file = QDir(folder).filePath(
            QStringLiteral("tavlar-%1-%2.png").arg(QString::fromLatin1(shot.name), QString::fromLatin1(suffix)));
        if (!main.grab().save(file))
            return false;
        std::printf("%s\n", qPrintable(file));
    }
    main.arcsell_combo->setCurrentIndex(kind_shown);
    return true;
}
