// The viewer's Excel export: the selection window for the standard report,
// the overwrite question, then the export on a worker thread with a progress
// window polled from a timer (the viewer stays live; no nested event loop).
#pragma once

#include "xls_export_job.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QProgressBar;
class QTimer;
class QWidget;

namespace tavlar {

class Tselxls_frm;

class Txls_export : public QObject {
    Q_OBJECT
  public:
    // What the held archive and the windows' choices give for an export;
    // nothing when no archive is held.
    using input_source = std::function<std::optional<xls_export_input>()>;

    // Creates the program's two workbook writers; owner parents the progress window.
    Txls_export(QWidget* owner, Tselxls_frm* selection, input_source source);
    ~Txls_export() override;

    // "Save as" with the Excel file type: style 0 opens the selection window
    // (window-modal, no nested event loop) and exports when it closes with
    // "OK"; style 1 writes the report of type "Belarus" at once.
    void save_as(const QString& chosen, xls_style style);
    // The standard report of the archives ticked in the selection window.
    void export_standard(const QString& chosen);
    // The report of type "Belarus".
    void export_belarus(const QString& chosen);
    // True while an export runs.
    bool busy() const { return job_ != nullptr; }
    // True while an export runs or the selection window waits for an answer.
    bool active() const { return busy() || !pending_name_.isEmpty(); }

    QDialog* progress_window() const { return progress_frm_; }

  signals:
    // An export begins, before the overwrite question: the held archive no
    // longer counts as saved, whatever the export's end.
    void exporting();
    // An export ended: whether a workbook was written (archive_saved) and the
    // archive kind and report type the standard report left selected (-1: none).
    void finished(bool archive_saved, int last_kind, int last_type);

  private:
    void start(xls_style style, const QString& chosen);
    void poll();
    void selection_closed();

    QWidget* owner_;
    Tselxls_frm* selection_;
    input_source source_;
    QString pending_name_; // the name waiting for the selection window; empty: none
    std::unique_ptr<excel_writers> writers_;
    std::unique_ptr<xls_export_job> job_;
    QTimer* timer_;
    QDialog* progress_frm_;
    QProgressBar* progress_bar_;
};

} // namespace tavlar
