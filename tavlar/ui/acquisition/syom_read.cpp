/*
 * Starts a read of the carrier's list when its window is shown and follows it by polling from a
 * timer. showEvent starts the job, Timer1Timer updates the bar, and carrier_read_done both unlocks
 * closing and makes the next tick close the window. list_read is emitted only after the dialog has
 * been accepted.
 */
#include "ui/acquisition/syom_read.h"

#include "ui/acquisition/acq_state.h"
#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QCloseEvent>
#include <QProgressBar>
#include <QTimer>

namespace tavlar {

Tsyomread_form::Tsyomread_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("syomread_form"));
    setWindowTitle(QStringLiteral("Чтение перечня файлов съемника"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    resize(320, 48);
    ProgressBar1 = place<QProgressBar>(this, "ProgressBar1", 16, 16, 288, 16);
    ProgressBar1->setTextVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Tsyomread_form::Timer1Timer);
    register_caption(this, 1204);
}

// open returns at once, so the caller gets the list through list_read and not from this call.
void Tsyomread_form::start_reading() { open(); }

// The reading starts when the window shows; the timer follows it.
void Tsyomread_form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    carrier_read_done = false;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    reading_ = viewer_session().start_carrier_list();
    if (!reading_) {
        // Another operation holds the line: nothing was read.
        show_session_error(viewer_session());
        // Makes the first tick close the window; reading_ is false, so no list is emitted.
        carrier_read_done = true;
    }
    Timer1->start();
}

void Tsyomread_form::Timer1Timer() {
    acquire::acquisition_session& session = viewer_session();
    if (carrier_read_done) {
        Timer1->stop();
        accept();
        // reading_ is also true after a failed read, so list_read then goes out too, with whatever
        // the session's carrier holds.
        if (reading_)
            emit list_read(session.carrier());
        reading_ = false;
        return;
    }
    const acquire::job_report r = session.poll();
    ProgressBar1->setValue(r.percent);
    if (r.phase == acquire::job_phase::running)
        return;
    if (r.phase == acquire::job_phase::failed) {
        Timer1->stop(); // no second box from the ticks while this one is open
        show_box(carrier_failure_text(session), QStringLiteral("Error"), box_kind::error);
        Timer1->start();
    }
    // Closing is left to the next tick, so the bar's last value stays on screen for a moment.
    carrier_read_done = true;
}

void Tsyomread_form::closeEvent(QCloseEvent* event) {
    if (!carrier_read_done) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here without a closeEvent, so the same condition is checked again.
void Tsyomread_form::reject() {
    if (carrier_read_done)
        QDialog::reject();
}

} // namespace tavlar
