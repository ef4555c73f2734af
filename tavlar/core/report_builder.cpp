/*
 * Joins a loaded archive and a request into a finished report. Both kinds of report take their
 * template context from make_template_context; the table report prepares its template before and
 * after building the table, the event report just once. The request's tmpl and texts are
 * dereferenced on the way, so both must be set before either report is made.
 */
#include "report_builder.h"

namespace tavlar {

template_context make_template_context(const loaded_archive& archive, const report_request& request,
                                       const report_totals& totals) {
    template_context c;
    c.texts = request.texts;
    c.kind = request.kind;
    c.serial = archive.serial;
    c.period = request.period;
    c.description = request.description;
    c.mass_units = archive.archive.mass_units(request.kind);
    c.totals = totals;
    return c;
}

table_report make_table_report(const loaded_archive& archive, const report_request& request) {
    table_report out;
    // Only the options of this first pass are used: they decide the table's columns. The totals
    // are still empty, because build_table is what computes them.
    const prepared_template options =
        request.tmpl->prepare(template_mode::table, make_template_context(archive, request, {}));
    table_request tr;
    tr.kind = request.kind;
    tr.period = request.period;
    tr.options = options.options;
    tr.scale = archive.params.volume_scale;
    tr.texts = request.texts;
    tr.date_pattern = request.date_pattern;
    tr.progress = request.progress;
    out.table = build_table(archive.archive, tr);
    out.prepared = request.tmpl->prepare(template_mode::table,
                                         make_template_context(archive, request, out.table.totals));
    out.lines = text_report_lines(out.prepared.header, out.table.grid, out.prepared.footer);
    return out;
}

ns_report make_ns_report(const loaded_archive& archive, const report_request& request,
                         const ns_options& options) {
    ns_report out;
    template_context c = make_template_context(archive, request, {});
    // The template and the table get the same filter, so both refer to the same choice of events.
    c.event_filter = options.filter;
    out.prepared = request.tmpl->prepare(template_mode::abnormal, c);
    out.table = build_ns_table(archive.events, request.period, options.filter, *request.texts,
                               request.date_pattern);
    out.lines = ns_report_lines(out.prepared, out.table, options.with_total, options.total_kind,
                                *request.texts);
    return out;
}

} // namespace tavlar
