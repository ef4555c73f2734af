#include "tuning_page.h"

#include "acq_state.h"
#include "ui/common/controls.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "download_page.h"
#include "job_messages.h"
#include "stirform.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace tavlar {
namespace {

constexpr int poll_interval_ms = 50;
constexpr int text_attention = 320, text_write_question = 321, text_erasing = 322, text_clock_question = 328;

// The confirmation text with the line breaks the boxes use.
QString crlf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

bool ask(int text, const QString& caption) {
    return show_box(crlf(qtext(text)), caption, box_kind::question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace

tuning_page::tuning_page(const tuning_page_controls& controls, download_page& link, Tstirform* erase_window,
                         QObject* parent)
    : QObject(parent), c_(controls), link_(link), stir_(erase_window), poll_timer_(new QTimer(this)) {
    if (!stir_)
        stir_ = new Tstirform(c_.rdescrs_button->window());
    poll_timer_->setObjectName(QStringLiteral("tuning_poll_timer"));
    poll_timer_->setInterval(poll_interval_ms);
    connect(poll_timer_, &QTimer::timeout, this, &tuning_page::poll_job);
    for (QSpinBox* edit : {c_.arc_sutmonth_edit, c_.arc_hourdays_edit, c_.arc_minhours_edit})
        connect(edit, &QSpinBox::valueChanged, this, [this](int) { arc_arcsize_editChange(); });
    for (tradio_group* units : {c_.m3tonn_sut_radio, c_.m3tonn_hour_radio, c_.m3tonn_min_radio})
        connect(units, &tradio_group::clicked, this, [this](int) { arc_arcflags_editChange(); });
    connect(c_.rdescrs_button, &QPushButton::clicked, this, &tuning_page::rdescrs_buttonClick);
    connect(c_.wdescrs_button, &QPushButton::clicked, this, &tuning_page::wdescrs_buttonClick);
    connect(c_.sinhrotime_button, &QPushButton::clicked, this, &tuning_page::sinhrotime_buttonClick);
    connect(stir_, &Tstirform::break_requested, this, [this] {
        if (op_ == operation::write)
            viewer_session().cancel();
    });
    redisplay(editable_descriptors());
}

tuning_page::~tuning_page() {
    // A command this page started ends with the page (the session outlives it).
    if (op_ != operation::none) {
        viewer_session().cancel();
        viewer_session().wait();
    }
}

void tuning_page::redisplay(acquire::tarcdescr_i& d) {
    d.updating = true;
    c_.memsize_edit->setText(QString::number(d.mem_size / 1024));
    c_.arc_sutmonth_edit->setValue(d.day_depth);
    c_.arc_hourdays_edit->setValue(d.hour_depth);
    c_.arc_minhours_edit->setValue(d.min_depth);
    c_.arcdol_gauge->setValue(std::min(d.gauge_percent(), 100));
    c_.arcdol_gauge->setVisible(d.fits());
    c_.arcperep_label->setVisible(!d.fits());
    c_.m3tonn_sut_radio->set_item_index(acquire::tarcdescr_i::is_tons(d.day_flags) ? 1 : 0);
    c_.m3tonn_hour_radio->set_item_index(acquire::tarcdescr_i::is_tons(d.hour_flags) ? 1 : 0);
    c_.m3tonn_min_radio->set_item_index(acquire::tarcdescr_i::is_tons(d.min_flags) ? 1 : 0);
    d.updating = false;
}

void tuning_page::arc_arcsize_editChange() {
    acquire::tarcdescr_i& d = editable_descriptors();
    if (d.updating)
        return;
    d.edit_depths(c_.arc_sutmonth_edit->value(), c_.arc_hourdays_edit->value(), c_.arc_minhours_edit->value());
    redisplay(d);
}

void tuning_page::arc_arcflags_editChange() {
    acquire::tarcdescr_i& d = editable_descriptors();
    if (d.updating)
        return;
    d.set_units(c_.m3tonn_sut_radio->item_index() == 1, c_.m3tonn_hour_radio->item_index() == 1,
                c_.m3tonn_min_radio->item_index() == 1);
}

bool tuning_page::set_target(const QString& action) {
    acquire::link_target t = viewer_session().target();
    acquire::select_port(t);
    t.network = false;
    t.net_address = 0;
    if (link_.network_target()) {
        const auto address = link_.confirm_net_target(action);
        if (!address)
            return false;
        t.network = true;
        t.net_address = *address;
    }
    viewer_session().set_target(t);
    return true;
}

void tuning_page::rdescrs_buttonClick() {
    if (viewer_session().busy())
        return;
    if (set_target(QString()))
        run(operation::read, viewer_session().start_config_read(), c_.rdescrs_button);
}

void tuning_page::wdescrs_buttonClick() {
    if (viewer_session().busy())
        return;
    if (!ask(text_write_question, qtext(text_attention)))
        return;
    if (set_target(qtext(text_erasing)))
        run(operation::write, viewer_session().start_config_write(editable_descriptors().write_block()),
            c_.wdescrs_button);
}

void tuning_page::sinhrotime_buttonClick() {
    if (viewer_session().busy())
        return;
    if (!ask(text_clock_question, QStringLiteral("??")))
        return;
    if (set_target(QString()))
        run(operation::clock, viewer_session().start_clock_write(), c_.sinhrotime_button);
}

void tuning_page::run(operation op, bool started, QPushButton* button) {
    if (!started) {
        show_session_error(viewer_session());
        return;
    }
    op_ = op;
    op_button_ = button;
    button->setEnabled(false);
    poll_timer_->start();
}

void tuning_page::poll_job() {
    if (op_ == operation::none)
        return;
    const acquire::job_report r = viewer_session().poll();
    if (op_ == operation::write) {
        using acquire::config_write_stage;
        if (r.stage == int(config_write_stage::erasing)) {
            if (stir_->isHidden() && r.phase == acquire::job_phase::running)
                stir_->start_erase();
            if (r.percent > 0)
                stir_->show_progress(r.percent);
        } else if (r.stage == int(config_write_stage::writing) && !stir_->isHidden() &&
                   !stir_->ok_button->isVisibleTo(stir_)) {
            stir_->show_finished();
        }
    }
    if (r.phase != acquire::job_phase::running)
        finish(r);
}

void tuning_page::finish(const acquire::job_report& r) {
    poll_timer_->stop();
    const operation op = op_;
    op_ = operation::none;
    if (op == operation::write && r.stage == int(acquire::config_write_stage::erasing))
        stir_->close_now();
    // A success frees the button at once, a failure after its box.
    const bool succeeded = r.phase == acquire::job_phase::succeeded;
    if (succeeded) {
        op_button_->setEnabled(true);
        show_job_message(r);
    } else {
        show_session_error(viewer_session());
    }
    op_button_->setEnabled(true);
    if (op == operation::read && succeeded) {
        editable_descriptors() = viewer_session().config();
        redisplay(editable_descriptors());
    }
}

void tuning_page::timer_tick() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    c_.sihrotime_time_label->setText(locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" , ") +
                                     locale.toString(now.time(), QLocale::LongFormat));
    c_.sihrotime_time_label->adjustSize();
}

} // namespace tavlar
