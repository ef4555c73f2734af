// An Excel export on a worker thread: the window that started it polls its
// progress and its end from a timer, so the viewer stays live meanwhile.
// Qt-free; the job owns copies of everything the export reads.
#pragma once

#include "archive_document.h"
#include "base/background_work.h"
#include "xls_report.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace tavlar {

enum class xls_style { standard = 0, belarus = 1 };

// What one export needs: the archive and template as they are now, the
// choices of the windows, and the file name chosen.
struct xls_export_input {
    loaded_archive archive;
    report_template tmpl;
    xls_report_options options; // request.tmpl and request.texts are set by the job
    xls_style style = xls_style::standard;
    std::string file_name;
};

// What the document's held archive and its choices (kind, report type,
// period controls, template, abnormal filters, language) give for an export;
// nothing while no archive is present.
std::optional<xls_export_input> export_input_of(const archive_document& doc);

class xls_export_job {
  public:
    // Starts the export with the writers (left alone by the caller until the job ends).
    xls_export_job(excel_writers& writers, xls_export_input input);
    // Waits for the worker.
    ~xls_export_job();
    xls_export_job(const xls_export_job&) = delete;
    xls_export_job& operator=(const xls_export_job&) = delete;

    // Progress in per mille.
    int permille() const { return permille_.load(std::memory_order_relaxed); }
    // True once the export ended; result() and error() are then final.
    bool finished() const { return worker_->finished(); }
    // What the export did (after finished()).
    const xls_report_result& result() const { return worker_->result().result; }
    // The writer's or the file system's message when the export failed (after finished()).
    const std::string& error() const { return worker_->result().error; }

  private:
    struct ending {
        xls_report_result result;
        std::string error;
    };
    ending run(excel_writers& writers);

    xls_export_input input_;
    std::unique_ptr<builtin_texts> texts_;
    std::atomic<int> permille_{0};
    std::optional<background_work<ending>> worker_; // last: it ends before what the export reads
};

} // namespace tavlar
