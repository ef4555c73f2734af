/*
 * Ties page and document into a loop: a rebuild in the document fills a graph_input and draws it,
 * and a zoom or pan on the page goes back as a new free period. The document is captured by
 * reference, so it must outlive the page's connection.
 */
#include "graph_document.h"

#include "archive_document.h"
#include "graph_page.h"

#include <QPointer>

namespace tavlar {

void connect_graph_page(archive_document& doc, graph_page& page) {
    doc.graph_hook = [&doc, &page](const graph_hook_input& in) {
        graph_input g;
        g.rows = in.rows;
        g.kind = in.kind;
        g.period = in.period;
        g.free = {doc.controls().free_start, doc.controls().free_end};
        g.archive_first = in.range.first;
        g.archive_last = in.range.last;
        g.serial = in.serial;
        g.description = doc.description();
        g.mass_units = in.mass_units;
        page.show_archive(std::move(g), in.keep_vertical_range);
    };
    // A refresh that left nothing to show (a refused file) clears the graph like every page.
    const QPointer<graph_page> shown(&page);
    // The QPointer turns null when the page is deleted, so a later change of the document does not
    // reach a dead page.
    doc.add_observer([&doc, shown](document_change change) {
        if (shown && change == document_change::archive && !doc.arc_present()) shown->clear_archive();
    });
    QObject::connect(&page, &graph_page::free_period_changed, &page,
                     [&doc](double start, double end, bool keep_vertical_range) {
                         doc.set_free_period(start, end, keep_vertical_range);
                     });
}

} // namespace tavlar
