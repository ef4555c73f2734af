// Pictures of the Graph page: the hour archive of a generated image, and a
// zoomed piece of its minute archive around a gap.
#include "graph_screenshots.h"

#include "../../../core/generated_archive.h"
#include "archive_fixture.h"
#include "archive_document.h"
#include "report_table.h"
#include "ui/shell/mainun.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"

#include <QApplication>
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

bool save_graph_pictures(tavlar::Tmainform& main, const QString& folder, const QString& work, const char* suffix) {
    // The program's own state in every picture: a generated archive file opened
    // in the document, kind and period chosen there, the graph following them.
    main.open_archive_file(
        test::generated_archive(QDir(work).filePath(QStringLiteral("graph-%1.ss5").arg(QString::fromLatin1(suffix)))));
    tavlar::archive_document& doc = main.document();
    if (!doc.arc_present())
        return false;
    const tavlar::loaded_archive& a = doc.archive();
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
        tavlar::archive_kind kind;
        double from, to;
        const char* name;
        bool zoom; // drawn as after a zoom rectangle around the line
    } shots[] = {
        {tavlar::archive_kind::hour, last_hour - 7, last_hour, "graph-hour", false},
        {tavlar::archive_kind::minute, gap - 1.5 / 24, gap + 1.5 / 24, "graph-minute-gap", true},
    };
    const tavlar::archive_kind kind_before = doc.kind();
    const tavlar::report_type type_before = doc.type();
    doc.set_report_type(tavlar::report_type::period);
    for (const auto& shot : shots) {
        doc.select_archive_kind(shot.kind);
        doc.set_free_period(shot.from, shot.to, false);
        const std::vector<tavlar::table_row> rows = graph_of(a, shot.kind, shot.from, shot.to).rows;
        if (shot.zoom) {
            float lo = 1e30f, hi = -1e30f;
            for (const tavlar::table_row& row : rows)
                if (row.v >= 0) lo = std::min(lo, row.v), hi = std::max(hi, row.v);
            const double pad = std::max(1.0, (hi - lo) * 0.2);
            page.Chart1->yAxis->setRange(lo - pad, hi + pad);
            page.zoom_to({page.Chart1->xAxis->range().lower, page.Chart1->xAxis->range().upper});
        } else if (!rows.empty()) {
            // The read-out of a point two thirds along, as the mouse over it shows it.
            page.read_out(rows[rows.size() * 2 / 3].time - page.offset());
        }
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString file = QDir(folder).filePath(
            QStringLiteral("tavlar-%1-%2.png").arg(QString::fromLatin1(shot.name), QString::fromLatin1(suffix)));
        if (!main.grab().save(file))
            return false;
        std::printf("%s\n", qPrintable(file));
    }
    doc.select_kind_and_type(kind_before, type_before);
    return true;
}
