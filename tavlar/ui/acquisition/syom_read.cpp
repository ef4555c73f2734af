#include "ui/acquisition/syom_read.h"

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

void Tsyomread_form::start_reading(uint8_t port_index, int speed_code) {
    port_index_ = port_index;
    speed_code_ = speed_code;
    open();
}

// The reading starts when the window shows; the timer follows it.
void Tsyomread_form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    carrier_read_done = false;
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    job_.start(port_index_, speed_code_);
    Timer1->start();
}

void Tsyomread_form::Timer1Timer() {
    if (carrier_read_done) {
        Timer1->stop();
        accept();
        emit list_read(job_.result());
        return;
    }
    const int expected = job_.entries_expected();
    ProgressBar1->setMaximum(expected > 0 ? expected - 1 : 1);
    ProgressBar1->setValue(qMin(job_.entries_read(), ProgressBar1->maximum()));
    if (!job_.finished())
        return;
    if (!job_.result().complete) {
        Timer1->stop(); // no second box from the ticks while this one is open
        show_box(qtext(1217), QStringLiteral("Error"), box_kind::error);
        Timer1->start();
    }
    carrier_read_done = true;
}

void Tsyomread_form::closeEvent(QCloseEvent* event) {
    if (!carrier_read_done) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tsyomread_form::reject() {
    if (carrier_read_done)
        QDialog::reject();
}

} // namespace tavlar
