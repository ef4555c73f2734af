/*
 * Drives a page that edits an archive configuration, reads it from a meter or writes it there over
 * the shared viewer session, and also sets the meter's clock. A button handler picks the target
 * and starts a job; run remembers the operation, poll_job follows it from a timer, and finish
 * reports the outcome and updates the page. The session holds the target, so it must be set before
 * a job is started. held_from_ and source_ record where the archive and the configuration came
 * from, and write_confirmed compares them with the new target.
 */
#include "tuning_page.h"

#include "acq_state.h"
#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "download_page.h"
#include "job_messages.h"
#include "port_devices.h"
#include "stirform.h"
#include "archive_document.h"

#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace tavlar {
namespace {

constexpr int poll_interval_ms = 50;
// Under the clock row, where a long place (a device path) has room to wrap.
constexpr int kSourceTop = 292;
constexpr int kSourceWidth = 585; // the page's width inside its margins
constexpr int text_attention = 320, text_write_question = 321, text_erasing = 322, text_clock_question = 328,
              text_meter = 2420, text_not_read_here = 2425, text_download_first = 2426, text_save_first = 2429;

// The confirmation text with the line breaks the boxes use.
QString crlf(QString text) {
    // Pairs are reduced to single line feeds first; otherwise the second replacement would turn
    // "\r\n" into "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

bool ask(int text, const QString& caption) {
    return show_box(crlf(qtext(text)), caption, box_kind::question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// A question before the erase: Yes, No (go on without) or Cancel; Return takes the safe Yes.
QMessageBox::StandardButton ask_first(int text) {
    return show_box(crlf(qtext(text)), qtext(text_attention), box_kind::question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

} // namespace

meter_place place_of(const acquire::link_target& t) {
    // Off the network the address is forced to 0, so a leftover address cannot make two direct
    // links on one port look different.
    return {QString::fromStdString(acquire::port_caption(t.port_index)), t.network, t.network ? t.net_address : 0};
}

// The link and the document are kept by reference and must outlive the page. The controls are used
// without null checks, apart from sernum_485_edit, which known_serial tests.
tuning_page::tuning_page(const tuning_page_controls& controls, download_page& link, Tstirform* erase_window,
                         archive_document& doc, QObject* parent)
    : QObject(parent), c_(controls), link_(link), stir_(erase_window), poll_timer_(new QTimer(this)),
      source_label_(place<QLabel>(c_.rdescrs_button->parentWidget(), "config_source_label", 8, kSourceTop)), doc_(doc) {
    if (!stir_)
        stir_ = new Tstirform(c_.rdescrs_button->window());
    else if (!stir_->parentWidget())
        // The application's window belongs to this page's window, so it can be modal to it.
        stir_->setParent(c_.rdescrs_button->window(), stir_->windowFlags());
    // A download's refresh records where the held archive came from; any other refresh forgets it.
    doc_observer_ = doc_.add_observer([this](document_change change) {
        if (change != document_change::archive)
            return;
        // A target with a carrier entry clears held_from_ as well, so such an archive is not
        // matched by place, only by serial number.
        const acquire::link_target& t = viewer_session().target();
        if (doc_.origin() == archive_origin::device && !t.carrier_entry)
            held_from_ = place_of(t);
        else
            held_from_.reset();
    });
    source_label_->setWordWrap(true);
    source_label_->setFixedWidth(kSourceWidth);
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
    // A break request counts only while this page's own write is running; during a read or a clock
    // write it does nothing.
    connect(stir_, &Tstirform::break_requested, this, [this] {
        if (op_ == operation::write)
            viewer_session().cancel();
    });
    redisplay(editable_descriptors());
    // The clock and the source line change language with the window, not at the next tick.
    QPointer<tuning_page> self(this);
    // The label belongs to the button's parent widget and can outlive this object, so the callback
    // tests the guarded pointer first.
    register_window_refresh(source_label_, [self] {
        if (self)
            self->timer_tick();
    });
}

tuning_page::~tuning_page() {
    doc_.remove_observer(doc_observer_);
    // A command this page started ends with the page (the session outlives it).
    if (op_ != operation::none) {
        viewer_session().cancel();
        viewer_session().wait();
    }
}

void tuning_page::redisplay(acquire::tarcdescr_i& d) {
    // Filling the spin boxes emits valueChanged, which leads back to arc_arcsize_editChange. The
    // flag makes that return early, so half-filled fields do not reach edit_depths.
    d.updating = true;
    // Shown in units of 1024 with any remainder dropped: a mem_size of 524288 appears as 512.
    c_.memsize_edit->setText(QString::number(d.mem_size / 1024));
    c_.arc_sutmonth_edit->setValue(d.day_depth);
    c_.arc_hourdays_edit->setValue(d.hour_depth);
    c_.arc_minhours_edit->setValue(d.min_depth);
    // QProgressBar ignores a value above its maximum and keeps the old one, so with the default
    // range 130 percent has to be cut to 100.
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
    // Shows what edit_depths kept, together with the gauge or overflow label that follows from it.
    redisplay(d);
}

void tuning_page::arc_arcflags_editChange() {
    acquire::tarcdescr_i& d = editable_descriptors();
    if (d.updating)
        return;
    d.set_units(c_.m3tonn_sut_radio->item_index() == 1, c_.m3tonn_hour_radio->item_index() == 1,
                c_.m3tonn_min_radio->item_index() == 1);
}

// Works on a copy, so declining the address stores nothing in the session. The network and carrier
// parts are cleared first, so a direct link does not inherit them from an earlier operation.
std::optional<acquire::link_target> tuning_page::pick_target(const QString& action) const {
    acquire::link_target t = viewer_session().target();
    t.network = false;
    t.net_address = 0;
    t.carrier_entry.reset();
    if (link_.network_target()) {
        const auto address = link_.confirm_net_target(action);
        if (!address)
            return std::nullopt;
        t.network = true;
        t.net_address = *address;
    }
    return t;
}

bool tuning_page::set_target(const QString& action) {
    // Has to come before pick_target, which starts from a copy of the session's target.
    acquire::select_port(viewer_session().target());
    const auto t = pick_target(action);
    if (!t)
        return false;
    viewer_session().set_target(*t);
    return true;
}

// Tries the held archive first, then the RS-485 panel, and returns -1 when neither gives a
// positive number. The panel's address is compared as text: for address 7 the field must read "7"
// after trimming, while "07" does not match.
std::int32_t tuning_page::known_serial(const meter_place& place) const {
    if (held_from_ && *held_from_ == place && doc_.serial() > 0)
        return doc_.serial();
    // The directory's entry chosen on the RS-485 panel, while the panel still shows that address and port.
    if (!place.network || !link_.network_target() || !c_.sernum_485_edit || c_.sernum_485_edit->isHidden() ||
        c_.netnum_485_edit->text().trimmed() != QString::number(place.address) ||
        place_of(viewer_session().target()).port != place.port)
        return -1;
    bool ok = false;
    const int serial = c_.sernum_485_edit->text().toInt(&ok);
    return ok && serial > 0 ? serial : -1;
}

bool tuning_page::holds_archive_of(const meter_place& place) const {
    if (!doc_.archive_loaded())
        return false;
    if (held_from_ && *held_from_ == place)
        return true;
    // The held archive's own place did not match, so a positive number here can only come from the
    // RS-485 panel.
    const std::int32_t serial = known_serial(place);
    return serial > 0 && doc_.serial() == serial;
}

bool tuning_page::write_confirmed(const acquire::link_target& t) {
    const meter_place place = place_of(t);
    // The page's values must be this meter's own: a fresh page shows defaults.
    if (source_.what == config_source::kind::none || !(source_.place == place)) {
        show_box(qtext(text_not_read_here), qtext(text_attention), box_kind::warning);
        return false;
    }
    // The erase destroys the archive in the meter: offer to keep it first.
    if (!holds_archive_of(place)) {
        const auto answer = ask_first(text_download_first);
        if (answer == QMessageBox::Yes)
            emit download_wanted();
        // Yes has just asked for the download and Cancel wants nothing; both call the write off.
        // Only No goes on without the archive.
        if (answer != QMessageBox::No)
            return false;
    } else if (!doc_.archive_saved()) {
        const auto answer = ask_first(text_save_first);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            // The save must be complete when emit returns, because the next line asks the document
            // about it. A save that did not happen ends the write.
            emit save_wanted();
            if (!doc_.archive_saved())
                return false;
        }
    }
    const QString question = crlf(qtext(text_write_question) + QStringLiteral("\n") + qtext(text_meter) +
                                  meter_text(place, known_serial(place), langid(), QStringLiteral(",\n")));
    // No is the default button, so pressing Return does not start the erase.
    return show_box(question, qtext(text_attention), box_kind::question, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes;
}

void tuning_page::rdescrs_buttonClick() {
    if (viewer_session().busy())
        return;
    if (set_target(QString())) {
        // finish needs the place this job was started for, whatever the session's target is by
        // then.
        op_target_ = viewer_session().target();
        run(operation::read, viewer_session().start_config_read(), c_.rdescrs_button);
    }
}

void tuning_page::wdescrs_buttonClick() {
    if (viewer_session().busy())
        return;
    acquire::select_port(viewer_session().target());
    // This pick names the meter for the questions; the address reaches the session only through
    // set_target, after they are answered.
    const auto t = pick_target(QString());
    if (!t || !write_confirmed(*t))
        return;
    if (set_target(qtext(text_erasing))) {
        op_target_ = viewer_session().target();
        run(operation::write, viewer_session().start_config_write(editable_descriptors().write_block(), write_options_),
            c_.wdescrs_button);
    }
}

void tuning_page::sinhrotime_buttonClick() {
    if (viewer_session().busy())
        return;
    if (!ask(text_clock_question, QStringLiteral("??")))
        return;
    // op_target_ is not set here because finish uses it only for reads and writes.
    if (set_target(QString()))
        run(operation::clock, viewer_session().start_clock_write(), c_.sinhrotime_button);
}

// The job has already been started, or refused, when this is entered. After a refusal op_ stays
// none and the button stays enabled, so the page is as it was before the click.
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
            // The window opens on the first poll that sees a running erase, not at the click, so a
            // write that fails earlier does not show it.
            if (stir_->isHidden() && r.phase == acquire::job_phase::running)
                stir_->start_erase();
            // At 0 percent the label keeps the text from start_erase, which has no number.
            if (r.percent > 0)
                stir_->show_progress(r.percent);
        } else if (r.stage == int(config_write_stage::writing) && !stir_->isHidden() &&
                   !stir_->ok_button->isVisibleTo(stir_)) {
            // Runs once per erase: afterwards the OK button counts as visible and the condition
            // above fails on later ticks.
            stir_->show_finished();
        }
    }
    if (r.phase != acquire::job_phase::running)
        finish(r);
}

void tuning_page::finish(const acquire::job_report& r) {
    // The timer and op_ are reset before any message is shown: a modal box runs its own event
    // loop, where another tick could finish the same job twice.
    poll_timer_->stop();
    const operation op = op_;
    op_ = operation::none;
    // A job that ended in the erasing stage did not reach show_finished, so the window would
    // refuse an ordinary close. One already showing OK is left for the user.
    if (op == operation::write && r.stage == int(acquire::config_write_stage::erasing))
        stir_->close_now();
    // A success frees the button at once, a failure after its box. A stopped
    // erase says what it left behind.
    const bool succeeded = r.phase == acquire::job_phase::succeeded;
    if (succeeded) {
        op_button_->setEnabled(true);
        show_job_message(r);
    } else if (r.phase == acquire::job_phase::cancelled) {
        show_job_message(r);
    } else {
        show_session_error(viewer_session());
    }
    op_button_->setEnabled(true);
    if (op == operation::read && succeeded) {
        // Only a successful read replaces the values on the page; after a failure the user's
        // entries stay.
        editable_descriptors() = viewer_session().config();
        redisplay(editable_descriptors());
    }
    if ((op == operation::read || op == operation::write) && succeeded) {
        const meter_place place = place_of(op_target_);
        // A successful write counts as a source too, so a further write to the same place passes
        // the first check in write_confirmed.
        source_ = {op == operation::read ? config_source::kind::read : config_source::kind::written, place,
                   known_serial(place), QDateTime::currentDateTime()};
        timer_tick();
        emit source_changed();
    }
}

QString tuning_page::meter_status_text() const {
    if (source_.what == config_source::kind::none)
        return config_source_text(source_, langid());
    return qtext(text_meter) + meter_text(source_.place, source_.serial, langid());
}

// Not driven by poll_timer_, which runs only during a job: the owner has to call this regularly to
// keep the clock moving.
void tuning_page::timer_tick() {
    c_.sihrotime_time_label->setText(tuning_clock_text(QDateTime::currentDateTime(), langid()));
    c_.sihrotime_time_label->adjustSize();
    // A serial number learnt later (this meter's archive downloaded) completes the line.
    if (source_.what != config_source::kind::none && source_.serial <= 0) {
        // Once a positive number is stored the lookup stops, so source_changed is emitted a single
        // time for it.
        if (const std::int32_t serial = known_serial(source_.place); serial > 0) {
            source_.serial = serial;
            emit source_changed();
        }
    }
    // The label is touched only when its text differs, which spares a new layout on every tick.
    if (const QString source = config_source_text(source_, langid()); source_label_->text() != source) {
        source_label_->setText(source);
        source_label_->adjustSize();
    }
}

} // namespace tavlar
