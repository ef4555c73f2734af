#include "xls_export_job.h"

#include "base/strings.h"
#include "xls_error.h"

#include <exception>

namespace tavlar {

std::optional<xls_export_input> export_input_of(const archive_document& doc) {
    if (!doc.arc_present())
        return std::nullopt;
    xls_export_input in;
    in.archive = doc.archive();
    if (const report_template* t = doc.request().tmpl)
        in.tmpl = *t;
    xls_report_options& o = in.options;
    o.lang = doc.lang();
    o.table_text = lang_text_in;
    o.request = doc.request();
    // The document's progress hook reaches into the document; the job has its own.
    o.request.progress = nullptr;
    o.abnormal = doc.ns_choices();
    o.period_type = static_cast<int>(doc.type());
    const period_controls& c = doc.controls();
    o.month_year = c.month_year, o.month = c.month;
    o.day_year = c.day_year, o.day_month = c.day_month, o.day = c.day;
    o.free_start = c.free_start, o.free_end = c.free_end;
    o.serial = doc.serial() > 0 ? doc.serial() : -1;
    return in;
}

xls_export_job::xls_export_job(excel_writers& writers, xls_export_input input)
    : input_(std::move(input)), texts_(std::make_unique<builtin_texts>(input_.options.lang)) {
    input_.options.request.tmpl = &input_.tmpl;
    input_.options.request.texts = texts_.get();
    // The overwrite question was asked before the job started.
    input_.options.confirm_overwrite = nullptr;
    input_.options.progress = [this](double f) {
        permille_.store(static_cast<int>(f * 1000.0), std::memory_order_relaxed);
    };
    worker_.emplace([this, &writers] { return run(writers); });
}

xls_export_job::~xls_export_job() = default;

xls_export_job::ending xls_export_job::run(excel_writers& writers) {
    ending end;
    try {
        end.result = input_.style == xls_style::belarus
                      ? write_belarus_report(writers, input_.archive, input_.file_name, input_.options)
                      : write_standard_workbook(writers, input_.archive, input_.file_name, input_.options);
    } catch (const std::exception& e) {
        // Writer and file-system failures carry a message for the user; the
        // export stopped and the older file stayed.
        end.error = e.what();
    }
    permille_.store(1000, std::memory_order_relaxed);
    return end;
}

} // namespace tavlar
