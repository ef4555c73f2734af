#include "ui/acquisition/fastload_f.h"

#include "ui/acquisition/pribdb_boxes.h"
#include "ui/common/controls.h"
#include "ui/common/qtext.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

namespace tavlar {
namespace {

constexpr int k_panel_widths[5] = {60, 80, 50, 100, 50};

} // namespace

Tfastload_form::Tfastload_form(const autoload_settings& settings, autoload_target& target, QWidget* parent)
    : QDialog(parent), run_(settings, target) {
    setObjectName(QStringLiteral("fastload_form"));
    setWindowTitle(QStringLiteral("Автозагрузка архива Сурел-5"));
    // Minimise and maximise, but no close button: nobody is there to answer.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    resize(520, 64);
    ProgressBar1 = place<QProgressBar>(this, "ProgressBar1", 8, 8, 504, 20);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    StatusBar1 = place<QStatusBar>(this, "StatusBar1", 0, 40, 520, 24);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setMinimumWidth(k_panel_widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The last panel holds the file name or a message: it takes the rest of the bar.
        StatusBar1->addWidget(panel, i == 4 ? 1 : 0);
        panels[size_t(i)] = panel;
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(int(autoload_run::close_timer.count()));
    connect(Timer1, &QTimer::timeout, this, &Tfastload_form::Timer1Timer);
    step_timer_ = new QTimer(this);
    step_timer_->setSingleShot(true);
    connect(step_timer_, &QTimer::timeout, this, &Tfastload_form::next_step);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show_view();
    // The window shows and paints before the first attempt begins.
    step_timer_->start(0);
}

void Tfastload_form::next_step() {
    const auto wait = run_.step();
    show_view();
    if (run_.closing()) {
        // The last wait is the close timer: its tick closes the window.
        Timer1->start();
        return;
    }
    step_timer_->start(int(wait.count()));
}

void Tfastload_form::show_view() {
    const autoload_view& v = run_.view();
    if (v.caption_id == k_caption_try)
        setWindowTitle(qtext(k_caption_try) + QString::number(v.attempt) + qtext(k_caption_of) +
                       QString::number(v.attempts));
    else
        setWindowTitle(qtext(v.caption_id));
    ProgressBar1->setValue(v.percent);
    for (size_t i = 0; i < panels.size(); ++i)
        panels[i]->setText(from_utf8(v.panels[i]));
}

void Tfastload_form::Timer1Timer() {
    Timer1->stop();
    run_.step();
    emit run_finished(run_.succeeded());
    close();
}

// Only the run closes the window: neither a close request nor Escape ends it early.
void Tfastload_form::closeEvent(QCloseEvent* event) {
    if (!run_.finished()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfastload_form::reject() {
    if (run_.finished())
        QDialog::reject();
}

} // namespace tavlar
