/*
 * Runs the carrier part of the load page: it fills the list from the reading window and clears the
 * carrier through the shared session. A clear is started once and then polled by a timer, so the
 * window stays responsive, and clear_running_ blocks a second clear or a read until it ends. The
 * visible rows and carrier_types_ are filled and emptied together, because the selected row number
 * serves both as the entry number and as the index of its type.
 */
#include "ui/acquisition/carrier_panel.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/pribdb_boxes.h"
#include "ui/acquisition/syom_format.h"
#include "ui/acquisition/syom_read.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace tavlar {

tcarrier_panel::tcarrier_panel(controls c, std::vector<uint8_t>& carrier_types,
                               std::function<Tsyomread_form*()> read_window,
                               std::function<Tsyom_format_form*()> format_window, QObject* parent)
    : QObject(parent), c_(c), carrier_types_(carrier_types), read_window_(std::move(read_window)), format_window_(std::move(format_window)) {
    connect(c_.read_syom_button, &QPushButton::clicked, this, &tcarrier_panel::read_syom_buttonClick);
    connect(c_.clear_syom_button, &QPushButton::clicked, this, &tcarrier_panel::clear_syom_buttonClick);
    // A line too long for the list can be read in the hint.
    connect(c_.syom_ListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { c_.syom_ListBox->setToolTip(item->text()); });
    clear_timer_ = new QTimer(this);
    // Polls ten times a second, but only between a successful start of a clear and its end.
    clear_timer_->setInterval(100);
    connect(clear_timer_, &QTimer::timeout, this, &tcarrier_panel::poll_clear);
}

void tcarrier_panel::read_syom_buttonClick() {
    Tsyomread_form* window = read_window_();
    if (!window || clear_running_)
        return;
    // A visible window is already reading. Going on would add a second connection and start the
    // reading again.
    if (window->isVisible())
        return;
    // Connected before the start, so a list delivered at once is not missed. The connection ends
    // after one delivery, so repeated reads do not fill the list twice.
    connect(window, &Tsyomread_form::list_read, this, &tcarrier_panel::show_read_list, Qt::SingleShotConnection);
    window->start_reading();
}

void tcarrier_panel::show_read_list(const carrier_list& list) {
    // A carrier that did not answer its header leaves the previous list in place.
    if (!list.header)
        return;
    c_.syom_head_label->setText(from_utf8(carrier_header_line(*list.header)));
    c_.syom_head_label->adjustSize();
    c_.syom_ListBox->clear();
    carrier_types_.clear();
    // Both sides grow by one per item, which keeps row n matched to carrier_types_[n].
    for (const carrier_item& item : list.items) {
        carrier_types_.push_back(item.type);
        c_.syom_ListBox->addItem(from_utf8(carrier_item_line(item)));
    }
    // A list that broke off is shown without a preselected row, so selected_entry() gives 255
    // until the user picks one.
    if (list.complete && c_.syom_ListBox->count() > 0)
        c_.syom_ListBox->setCurrentRow(0);
}

void tcarrier_panel::clear_syom_buttonClick() {
    Tsyom_format_form* window = format_window_();
    if (!window || clear_running_)
        return;
    if (!window->confirm(qtext(1213), qtext(1214), qtext(1215)))
        return;
    // The carrier's clear takes the line for a while: the session runs it and
    // the timer polls it. A download or list read meanwhile is refused.
    if (!viewer_session().start_carrier_clear()) {
        show_session_error(viewer_session());
        return;
    }
    clear_running_ = true;
    c_.read_syom_button->setEnabled(false);
    c_.clear_syom_button->setEnabled(false);
    clear_timer_->start();
}

void tcarrier_panel::poll_clear() {
    acquire::acquisition_session& session = viewer_session();
    const acquire::job_report r = session.poll();
    if (r.phase == acquire::job_phase::running)
        return;
    // The timer stops before any box is shown: the box runs its own event loop, and further ticks
    // would enter this method again.
    clear_timer_->stop();
    clear_running_ = false;
    c_.read_syom_button->setEnabled(true);
    c_.clear_syom_button->setEnabled(true);
    const bool ok = r.phase == acquire::job_phase::succeeded;
    if (ok) {
        // The entries are gone: a stale list would offer archives the carrier no longer has.
        c_.syom_ListBox->clear();
        c_.syom_ListBox->setToolTip(QString());
        carrier_types_.clear();
        c_.syom_head_label->setText(QStringLiteral(" "));
        show_box(qtext(1216), QStringLiteral("Information"), box_kind::information);
    } else {
        show_box(carrier_failure_text(session), QStringLiteral("Error"), box_kind::error);
    }
    // Sent last, so a receiver finds clearing() false, the buttons enabled and, after success, the
    // list empty.
    emit clear_finished(ok);
}

// Rows follow the carrier's order, so the row is the entry number: the first line gives 0, and the
// list's -1 for no selection gives 255.
uint8_t tcarrier_panel::selected_entry() const {
    const int row = c_.syom_ListBox->currentRow();
    return row >= 0 ? uint8_t(row) : uint8_t(255);
}

std::optional<uint8_t> tcarrier_panel::selected_type() const {
    const int row = c_.syom_ListBox->currentRow();
    // The type codes live in a vector owned outside this class, so the row is checked against its
    // size as well.
    if (row < 0 || size_t(row) >= carrier_types_.size())
        return std::nullopt;
    return carrier_types_[size_t(row)];
}

} // namespace tavlar
