// The Graph tab meets the document: every rebuild of the views is drawn, and
// a zoom or pan of the graph becomes the free period of the display parameters.
#include "mainun.h"

#include "archive_document.h"
#include "viewing/graph_page.h"

namespace tavlar {

void Tmainform::connect_graph() {
    doc_.graph_hook = [this](const graph_hook_input& in) {
        graph_input g;
        g.rows = in.rows;
        g.kind = in.kind;
        g.period = in.period;
        g.free = {doc_.controls().free_start, doc_.controls().free_end};
        g.archive_first = in.range.first;
        g.archive_last = in.range.last;
        g.serial = in.serial;
        g.description = doc_.description();
        g.mass_units = in.mass_units;
        graph_panel->show_archive(std::move(g), in.keep_vertical_range);
    };
    connect(graph_panel, &graph_page::free_period_changed, this,
            [this](double start, double end, bool keep_vertical_range) {
                doc_.set_free_period(start, end, keep_vertical_range);
            });
}

} // namespace tavlar
