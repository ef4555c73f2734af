// The reports of the views in the order the viewer builds them: the template
// prepared, the table built, the template prepared again with the table's
// totals, the text lines written.
#pragma once

#include "archive_load.h"
#include "ns_report.h"
#include "report_table.h"
#include "report_template.h"

#include <functional>
#include <string>
#include <vector>

namespace tavlar {

// What every report of the current archive depends on.
struct report_request {
    archive_kind kind = archive_kind::hour;
    report_period period;
    const report_template* tmpl = nullptr;
    const text_source* texts = nullptr;
    std::string date_pattern = "dd.MM.yyyy";
    std::string description; // device description shown by "#descript"
    // Called with (block index, block count) while the table's blocks are walked.
    std::function<void(std::size_t, std::size_t)> progress;
};

struct table_report {
    report_table table;
    prepared_template prepared; // the second preparation, with the table's totals
    std::vector<std::string> lines;
};

// The table and the text report of the request's archive kind.
table_report make_table_report(const loaded_archive& archive, const report_request& request);

// Filters and total of the abnormal-situations view.
struct ns_options {
    std::uint8_t filter = all_event_kinds;
    bool with_total = true;
    ns_total_kind total_kind = ns_total_kind::abnormal;
};

struct ns_report {
    ns_table table;
    prepared_template prepared;
    std::vector<std::string> lines;
};

// The abnormal-situations table and text report.
ns_report make_ns_report(const loaded_archive& archive, const report_request& request,
                         const ns_options& options);

// The context a template is prepared in for this archive and request.
template_context make_template_context(const loaded_archive& archive, const report_request& request,
                                       const report_totals& totals);

} // namespace tavlar
