/*
 * Starts an archive download on the shared viewer session, follows it with a timer and keeps the
 * page's controls in step. A click on the start button builds a link target from the panel that is
 * not hidden, then starts a direct, carrier or network job. Each tick of the timer polls the
 * session until the job leaves the running phase, and the outcome goes out as a signal. The active
 * timer also marks the running job as this page's own, so breaking off, polling and the destructor
 * all test it. Port and speed changes are written to the same session target that the next start
 * copies.
 */
#include "download_page.h"

#include "acq_state.h"
#include "ui/common/controls.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"
#include "downloads.h"
#include "modbus_step.h"
#include "job_messages.h"
#include "port_captions.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace tavlar {
namespace {

constexpr int poll_interval_ms = 50;
constexpr int text_load_archive = 122, text_incorrect_type = 314, text_select_device = 317;

// The item whose text equals the list text exactly, or -1.
int matching_item(const QComboBox* list) {
    // The text is compared instead of the current index, because an editable list can show typed
    // text that belongs to no item. With equal items the first one wins.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == list->currentText())
            return i;
    return -1;
}

} // namespace

download_page::download_page(const load_page_controls& controls, QObject* parent)
    : QObject(parent), c_(controls), poll_timer_(new QTimer(this)) {
    poll_timer_->setObjectName(QStringLiteral("download_poll_timer"));
    poll_timer_->setInterval(poll_interval_ms);
    connect(poll_timer_, &QTimer::timeout, this, &download_page::poll_job);
    show_port_devices(c_.port_combo);
    connect(c_.askbutton, &QPushButton::clicked, this, &download_page::askbuttonClick);
    connect(c_.break_button, &QPushButton::clicked, this, &download_page::break_buttonClick);
    refresh_texts();
}

download_page::~download_page() {
    // A download this page started ends with the page (the session outlives it).
    if (poll_timer_->isActive()) {
        // The timer is the ownership test: an operation started elsewhere on the session leaves it
        // stopped and is not cancelled here.
        viewer_session().cancel();
        viewer_session().wait();
    }
}

void download_page::refresh_texts() {
    // timer_tick() compares the field with these stored texts, so after a language change its next
    // call replaces the old wording.
    for (int i = 0; i < int(link_state_texts_.size()); ++i)
        link_state_texts_[size_t(i)] = link_state_qtext(i);
}

// isHidden() reads the panel's own hide flag, so the answer holds even while the page around it is
// not shown; isVisible() would be false then.
bool download_page::network_target() const { return !c_.s5net_box->isHidden(); }

std::optional<uint8_t> download_page::confirm_net_target(const QString& action) const {
    // The field goes through the same parser as s5tool's --address.
    std::optional<uint8_t> address;
    // A hidden address field and text the parser refuses both leave the address empty and end in
    // the same box below.
    try {
        if (!c_.netnum_485_edit->isHidden())
            address = acquire::parse_address(c_.netnum_485_edit->text().toStdString());
    } catch (const acquire::link_value_error&) {
        address.reset();
    }
    if (!address) {
        show_box(qtext(text_select_device), QStringLiteral("!"), box_kind::information);
        return std::nullopt;
    }
    const QString description = c_.descr_485_edit->text();
    if (!action.isEmpty() && !description.isEmpty() &&
        show_box(action + QLatin1Char(' ') + description, QStringLiteral("??"), box_kind::question,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return std::nullopt;
    return address;
}

void download_page::askbuttonClick() {
    acquire::acquisition_session& session = viewer_session();
    if (session.busy())
        return;
    // Copying the session's target keeps the chosen port and speed. The network and carrier fields
    // are cleared because an earlier download may have set them.
    acquire::link_target t = session.target();
    t.network = false;
    t.net_address = 0;
    t.carrier_entry.reset();
    enum class source { direct, carrier, network } from = source::direct;
    std::optional<uint8_t> carrier_type;
    if (!c_.groupbox_syom->isHidden()) {
        from = source::carrier;
        const int row = c_.syom_ListBox->currentRow();
        // The type list is separate from the list widget, so the row is checked against its size;
        // a row beyond it keeps its entry number but has no type. No selection (-1) becomes entry
        // 255, also without a type.
        if (row >= 0 && size_t(row) < carrier_types.size())
            carrier_type = carrier_types[size_t(row)];
        t.carrier_entry = row >= 0 ? uint8_t(row) : uint8_t(255);
    } else if (network_target()) {
        from = source::network;
        const auto address = confirm_net_target(qtext(text_load_archive));
        if (!address)
            return;
        t.network = true;
        t.net_address = *address;
        t.retries = shell().frame_retries;
    }
    // The held archive may be one nobody saved yet: its owner asks first. A
    // carrier entry of another type is refused before anything is asked.
    const bool refused_entry = carrier_type && *carrier_type != acquire::meter_type_code;
    // An entry without a known type does not count as refused, so the hook is still asked. An
    // unset hook lets the start go ahead.
    if (!refused_entry && before_download && !before_download())
        return;
    // The target must be set first: none of the start calls below receives it as an argument.
    session.set_target(t);
    const bool started = from == source::carrier   ? session.start_carrier_download(carrier_type)
                         : from == source::network ? session.start_network_download()
                                                   : session.start_direct_download();
    if (!started) {
        // Refused before any exchange (a carrier entry of another type): the
        // held archive stays.
        c_.recvprogrs->setValue(0);
        show_session_error(session);
        return;
    }
    // Emitted before the timer is armed, so it precedes either signal that ends the download.
    emit download_started();
    c_.recvprogrs->setValue(0);
    // Armed before timer_tick(), which enables the break button only while this timer is active.
    poll_timer_->start();
    timer_tick();
}

void download_page::poll_job() {
    acquire::acquisition_session& session = viewer_session();
    if (!poll_timer_->isActive())
        return;
    const acquire::job_report r = session.poll();
    c_.recvprogrs->setValue(r.percent);
    if (r.phase == acquire::job_phase::running)
        return;
    // Stopped before any signal or box: a receiver that runs its own event loop would otherwise
    // let the next tick enter poll_job() again.
    poll_timer_->stop();
    timer_tick();
    if (r.phase == acquire::job_phase::succeeded) {
        // A success that yields no image falls through to the failure path below.
        if (const auto slot = session.take_image()) {
            emit archive_downloaded(*slot);
            return;
        }
    }
    // Failed or broken off: nothing was received that stays, so the bar says so.
    c_.recvprogrs->setValue(0);
    emit download_failed();
    show_session_error(session);
}

void download_page::break_buttonClick() {
    // The timer keeps running after the cancel, so a later poll_job() sees the end and resets the
    // page.
    if (poll_timer_->isActive())
        viewer_session().cancel();
}

void download_page::timer_tick() {
    const acquire::acquisition_session& session = viewer_session();
    const bool busy = session.busy();
    c_.askbutton->setEnabled(!busy);
    c_.speed_combo->setEnabled(!busy);
    c_.port_combo->setEnabled(!busy);
    // While the session is busy with somebody else's operation the start controls are disabled
    // too, but there is nothing here to break off.
    c_.break_button->setEnabled(busy && poll_timer_->isActive());
    // A configuration write says it erases between its exchanges (the library would say "done").
    const int state = session.running() == acquire::operation::network_download ? 7
                      : session.running() == acquire::operation::config_write ? session.running_link_state()
                                                                              : acquire::library_link_state();
    // Codes of 14 and above have no text and leave the field as it was.
    if (state < int(link_state_texts_.size()) && c_.state_obmen_edit->text() != link_state_texts_[size_t(state)])
        c_.state_obmen_edit->setText(link_state_texts_[size_t(state)]);
}

void download_page::radio_connecttypeClick() {
    // No selection (below 0) shows the direct panel, just as 0 does. The visibility set here is
    // the choice that askbuttonClick() and network_target() later read.
    const int kind = c_.radio_connecttype->item_index();
    c_.GroupBox_direct->setVisible(kind == 0 || kind < 0);
    c_.groupbox_syom->setVisible(kind == 1);
    c_.s5net_box->setVisible(kind == 2);
}

void download_page::port_comboChange() {
    acquire::link_target t = viewer_session().target();
    const int item = matching_item(c_.port_combo);
    // Text that matches no item keeps the previous port, and the field is set back to that port's
    // name below. Choosing item 2 stores port_index 2.
    if (item >= 0)
        t.port_index = uint8_t(item);
    viewer_session().set_target(t);
    c_.port_combo->setEditText(c_.port_combo->itemText(t.port_index));
    acquire::select_port(t);
    c_.askbutton->setFocus();
}

void download_page::speed_comboChange() {
    acquire::link_target t = viewer_session().target();
    const int item = matching_item(c_.speed_combo);
    // Unlike the port, the speed index is not the item number, so it is converted here and
    // converted back for display.
    if (item >= 0)
        t.speed_index = acquire::speed_index_of_item(item);
    viewer_session().set_target(t);
    const int shown = acquire::speed_item_of_index(t.speed_index);
    // A stored index that has no item is shown as item 5; the target itself keeps its value.
    c_.speed_combo->setEditText(c_.speed_combo->itemText(shown >= 0 ? shown : 5));
    acquire::select_port(t);
    if (item < 0)
        c_.askbutton->setFocus();
}

} // namespace tavlar
