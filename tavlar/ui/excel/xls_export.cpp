/*
 * Carries one export at a time through two waiting states: a name in pending_name_ while the
 * selection window is open, then a job in job_ while the worker runs. save_as() goes straight to
 * start() or waits for selection_closed(); start() collects the input, asks before overwriting and
 * creates the job. poll() then follows that job on the window's thread, reports its outcome and
 * emits finished().
 */
#include "xls_export.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "selxls.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

#include <utility>

namespace tavlar {

Txls_export::Txls_export(QWidget* owner, Tselxls_frm* selection, input_source source)
    : QObject(owner), owner_(owner), selection_(selection), source_(std::move(source)),
      writers_(create_excel_writers()), timer_(new QTimer(this)) {
    progress_frm_ = new QDialog(owner);
    progress_frm_->setObjectName(QStringLiteral("xls_progress_frm"));
    progress_frm_->setWindowModality(Qt::WindowModal);
    progress_frm_->setFixedSize(320, 56);
    // The export cannot be stopped half-way; the window only shows how far it is.
    progress_frm_->setWindowFlags(progress_frm_->windowFlags() & ~Qt::WindowCloseButtonHint);
    progress_bar_ = place<QProgressBar>(progress_frm_, "xls_progress_bar", 12, 16, 296, 22);
    progress_bar_->setRange(0, 100);
    register_caption(progress_frm_, 1791);
    set_caption(progress_frm_, qtext(1791));
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &Txls_export::poll);
    connect(selection_, &QDialog::finished, this, &Txls_export::selection_closed);
}

Txls_export::~Txls_export() = default;

void Txls_export::save_as(const QString& chosen, xls_style style) {
    if (busy()) return;
    if (style == xls_style::belarus) {
        export_belarus(chosen);
        return;
    }
    if (!pending_name_.isEmpty()) return; // the selection window is already open for a name
    // The window keeps its fields between uses: an OK from an earlier export would otherwise make
    // a Cancel now count as consent.
    selection_->selected = false;
    pending_name_ = chosen;
    selection_->open();
}

void Txls_export::selection_closed() {
    // Cancel ends up here as well as OK, so the name is emptied first; left in place, it would
    // make save_as() ignore the next standard export.
    const QString chosen = std::exchange(pending_name_, QString());
    if (!chosen.isEmpty() && selection_->selected) export_standard(chosen);
}

void Txls_export::export_standard(const QString& chosen) { start(xls_style::standard, chosen); }

void Txls_export::export_belarus(const QString& chosen) { start(xls_style::belarus, chosen); }

void Txls_export::start(xls_style style, const QString& chosen) {
    if (busy()) return;
    std::optional<xls_export_input> input = source_ ? source_() : std::nullopt;
    if (!input) {
        show_box(qtext(300), qtext(301), box_kind::warning);
        return;
    }
    // A No to the question below returns without finished(), so a listener cannot count on the two
    // signals coming in pairs.
    emit exporting();
    // Asked here, on the window's thread, before the worker starts.
    const std::string name = xls_file_name(chosen.toStdString());
    if (QFileInfo::exists(QString::fromStdString(name)) &&
        show_box(qtext(323), QStringLiteral("Warning"), box_kind::warning,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (!input->options.table_text) input->options.table_text = lang_text_in;
    input->style = style;
    input->file_name = name;
    if (style == xls_style::standard) {
        input->options.archives = {selection_->minarc_xls_save_box->isChecked(),
                                   selection_->hourarc_xls_save_box->isChecked(),
                                   selection_->sutkiarc_xls_save_box->isChecked(),
                                   selection_->nestarc_xls_save_box->isChecked()};
    }
    // writers_ is declared before job_, so on destruction the job goes first, while the writers it
    // was given still exist.
    job_ = std::make_unique<xls_export_job>(*writers_, std::move(*input));
    progress_bar_->setValue(0);
    progress_frm_->open();
    timer_->start();
}

void Txls_export::poll() {
    if (!job_) return;
    // Thousandths to percent by integer division: 457 gives 45.
    progress_bar_->setValue(job_->permille() / 10);
    if (!job_->finished()) return;
    timer_->stop();
    progress_frm_->hide();
    // Moved out before a message box can open: busy() is false from here on, while the local keeps
    // the job alive until finished() has been emitted.
    const std::unique_ptr<xls_export_job> job = std::move(job_);
    const xls_report_result& r = job->result();
    // One box at most: a failure of the job itself takes precedence over an error in the report,
    // and either one over the notices.
    if (!job->error().empty())
        show_box(QString::fromStdString(job->error()), QStringLiteral("Error"), box_kind::error);
    else if (!r.error.empty())
        show_box(QString::fromStdString(r.error), QStringLiteral("Error"), box_kind::error);
    else if (!r.notices.empty()) {
        QString text;
        for (const std::string& n : r.notices) text += QString::fromStdString(n) + QStringLiteral("\n");
        show_box(text.trimmed(), QStringLiteral("Warning"), box_kind::warning);
    }
    const bool saved = job->error().empty() && r.archive_saved;
    emit finished(saved, r.last_kind ? static_cast<int>(*r.last_kind) : -1,
                  r.last_type ? static_cast<int>(*r.last_type) : -1);
}

} // namespace tavlar
