/*
 * Turns a store path into a list of meters, a meter into a period, and these three into one
 * history read. list_meters() and okClick() each start a background read and the poll timer;
 * poll() collects the results, fills the controls or hands the history to shown_, and stops the
 * timer once nothing is pending. A read that is replaced or cancelled moves from listing_ or
 * reading_ to abandoned_, so its result can no longer reach the controls. meters_ holds the last
 * listing and supplies the periods offered.
 */
#include "history_form.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "date_time.h"
#include "history_settings.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace tavlar {
namespace {

// Goes down to the minute, the smallest unit the two editors display; the seconds become zero.
QDateTime date_time_of(double day_count) {
    const date_parts p = decode_date_time(day_count);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute));
}

// The way back from an editor to a day count: whole days from the date plus the time as a fraction
// of a day, so 18:00 adds 0.75.
double day_count_of(const QDateTime& t) {
    return safe_date(t.date().year(), t.date().month(), t.date().day()) +
           safe_time(t.time().hour(), t.time().minute(), 0);
}

} // namespace

thistory_form::thistory_form(history_handler shown, QWidget* parent)
    : QDialog(parent), shown_(std::move(shown)) {
    setObjectName(QStringLiteral("history_form"));
    store_label_ = new QLabel(this);
    store_edit = new QLineEdit(this);
    store_edit->setObjectName(QStringLiteral("store_edit"));
    store_edit->setMinimumWidth(320);
    browse_button = new QPushButton(this);
    browse_button->setObjectName(QStringLiteral("browse_button"));
    store_dialog = new QFileDialog(this);
    store_dialog->setObjectName(QStringLiteral("store_dialog"));
    store_dialog->setOption(QFileDialog::DontUseNativeDialog); // the same dialog on every desktop
    store_dialog->setFileMode(QFileDialog::ExistingFile);
    serial_label_ = new QLabel(this);
    serial_combo = new QComboBox(this);
    serial_combo->setObjectName(QStringLiteral("serial_combo"));
    serial_combo->setEditable(true);
    // A typed serial must not become an item: poll() selects meters_[i] by the combo index i,
    // which holds only while items and meters match one to one.
    serial_combo->setInsertPolicy(QComboBox::NoInsert);
    from_label_ = new QLabel(this);
    to_label_ = new QLabel(this);
    for (QDateTimeEdit** edit : {&from_edit, &to_edit}) {
        *edit = new QDateTimeEdit(this);
        (*edit)->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        (*edit)->setCalendarPopup(true);
    }
    from_edit->setObjectName(QStringLiteral("from_edit"));
    to_edit->setObjectName(QStringLiteral("to_edit"));
    state_label = new QLabel(this);
    state_label->setObjectName(QStringLiteral("state_label"));
    state_label->setWordWrap(true);
    ok_button = new QPushButton(QStringLiteral("OK"), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setDefault(true);
    cancel_button = new QPushButton(this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(store_label_, 0, 0);
    grid->addWidget(store_edit, 0, 1, 1, 3);
    grid->addWidget(browse_button, 0, 4);
    grid->addWidget(serial_label_, 1, 0);
    grid->addWidget(serial_combo, 1, 1, 1, 3);
    grid->addWidget(from_label_, 2, 0);
    grid->addWidget(from_edit, 2, 1);
    grid->addWidget(to_label_, 2, 2);
    grid->addWidget(to_edit, 2, 3);
    grid->addWidget(state_label, 3, 0, 1, 5);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    grid->addLayout(buttons, 4, 0, 1, 5);

    // A read of a year ends in some tens of milliseconds: a coarser poll would
    // add up to its whole interval to what the user waits for. The timer runs
    // only while a read is pending.
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(10);
    connect(poll_timer_, &QTimer::timeout, this, &thistory_form::poll);
    // editingFinished also comes when the field loses the focus, which can happen while the window
    // is closing; a hidden window starts no listing.
    connect(store_edit, &QLineEdit::editingFinished, this, [this] {
        if (isVisible()) list_meters();
    });
    connect(store_edit, &QLineEdit::textChanged, this, &thistory_form::store_changed);
    connect(browse_button, &QPushButton::clicked, this, &thistory_form::browseClick);
    // activated reports the user's choices but not setCurrentIndex() calls, so poll() calls
    // meter_chosen() itself after selecting an item.
    connect(serial_combo, &QComboBox::activated, this, [this](int) { meter_chosen(); });
    connect(ok_button, &QPushButton::clicked, this, &thistory_form::okClick);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // The timer is left running here, because poll() still has to drop the abandoned reads once
    // they end.
    connect(this, &QDialog::rejected, this, [this] {
        abandon(listing_);
        abandon(reading_);
    });
    refresh_texts();
    register_window_refresh(this, [this] { refresh_texts(); });
}

thistory_form::~thistory_form() = default;

void thistory_form::refresh_texts() {
    setWindowTitle(qtext(1820));
    store_label_->setText(qtext(1823));
    serial_label_->setText(qtext(1824));
    from_label_->setText(qtext(1825));
    to_label_->setText(qtext(1826));
    cancel_button->setText(qtext(149));
    browse_button->setText(qtext(1835));
    store_dialog->setWindowTitle(qtext(1820));
    store_dialog->setNameFilters(dialog_filters(qtext(1836)));
    serial_combo->lineEdit()->setPlaceholderText(qtext(1829));
    // The state line is rebuilt for the two cases that can be derived again, no store and a
    // finished listing. In other cases, such as a read under way, the text stays as it was.
    if (store_edit->text().trimmed().isEmpty())
        state_label->setText(qtext(1834));
    else if (!reading_ && !listing_ && !meters_.empty())
        state_label->setText(qtext(1833).arg(meters_.size()));
}

void thistory_form::store_changed() {
    const bool none = store_edit->text().trimmed().isEmpty();
    // OK stays off during a read even if the path is edited meanwhile; poll() turns it on again.
    ok_button->setEnabled(!none && !reading_);
    if (none) {
        state_label->setText(qtext(1834));
        // The meters and the period shown belonged to the store that was there.
        abandon(listing_);
        meters_.clear();
        serial_combo->clear();
    }
}

void thistory_form::browseClick() {
    const QFileInfo current(store_edit->text().trimmed());
    if (!store_edit->text().trimmed().isEmpty())
        store_dialog->setDirectory(current.absolutePath());
    if (store_dialog->exec() != QDialog::Accepted || store_dialog->selectedFiles().isEmpty())
        return;
    // setText() triggers store_changed() but not editingFinished, so the listing has to be started
    // by hand.
    store_edit->setText(store_dialog->selectedFiles().first());
    list_meters();
}

// Wraps the read in a closure that keeps it alive and answers whether it has ended, which lets
// reads of different result types share one list. The pointer is null afterwards, so poll() passes
// over it and a new read can take its place.
template <class T>
void thistory_form::abandon(std::shared_ptr<T>& read) {
    if (!read) return;
    abandoned_.push_back([read] { return read->finished(); });
    read.reset();
}

void thistory_form::open_for(std::int32_t serial) {
    try {
        store_edit->setText(QString::fromStdString(history::history_location()));
    } catch (const std::runtime_error&) {
        store_edit->clear(); // neither "history_db" nor the archive folder is set
    }
    // Called directly because setText() with an unchanged path emits no textChanged. After a
    // Cancel during a read, OK would otherwise still be disabled when the window is reopened on
    // the same store.
    store_changed();
    // Must follow store_changed(), which clears the combo when there is no store. The number set
    // here is what poll() looks for once the meters are listed.
    serial_combo->setEditText(serial > 0 ? QString::number(serial) : QString());
    show();
    raise();
    activateWindow();
    if (!store_edit->text().isEmpty()) list_meters();
}

void thistory_form::list_meters() {
    // Dropping the earlier listing first ensures that a slow answer for the previous store cannot
    // overwrite the newer one.
    abandon(listing_);
    meters_.clear();
    const std::string location = store_edit->text().trimmed().toStdString();
    if (location.empty()) return;
    // The path is captured by value, since the worker must not touch the edit field, which belongs
    // to the window's thread.
    listing_ = std::make_shared<background_work<std::vector<history::known_meter>>>(
        [location] { return history::list_known_meters(location); });
    state_label->setText(qtext(1827));
    poll_timer_->start();
}

// Returns 0 for anything but a number from 1 to 0xFFFFFF (16777215). "1234  text" is cut at the
// first space and gives 1234; "12a", an empty text and 16777216 give 0.
std::int32_t thistory_form::chosen_serial() const {
    // The items read "serial  description"; the number leads either way.
    const QString text = serial_combo->currentText().trimmed().section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const long value = text.toLong(&ok);
    return ok && value > 0 && value <= 0xFFFFFF ? std::int32_t(value) : 0;
}

// The whole stored span of the meter chosen is the period offered.
void thistory_form::meter_chosen() {
    const std::int32_t serial = chosen_serial();
    // A serial that is not listed, or a meter without a stored range, leaves the period as the
    // user set it.
    for (const history::known_meter& m : meters_)
        if (m.serial == serial && m.range) {
            from_edit->setDateTime(date_time_of(m.range->first));
            to_edit->setDateTime(date_time_of(m.range->last));
        }
}

void thistory_form::okClick() {
    const std::int32_t serial = chosen_serial();
    if (serial == 0) {
        show_box(qtext(1829), qtext(1820), box_kind::warning);
        return;
    }
    // Equal bounds pass: a period may start and end at the same minute.
    if (from_edit->dateTime() > to_edit->dateTime()) {
        show_box(qtext(1832), qtext(1820), box_kind::warning);
        return;
    }
    history::history_view_request request;
    request.serial = serial;
    request.from = day_count_of(from_edit->dateTime());
    request.to = day_count_of(to_edit->dateTime());
    const std::string location = store_edit->text().trimmed().toStdString();
    abandon(reading_);
    reading_ = std::make_shared<background_work<history::history_view>>(
        [location, request] { return history::read_history_view(location, request); });
    // Off until poll() sees the read end, so a second click cannot start another one.
    ok_button->setEnabled(false);
    state_label->setText(qtext(1827));
    poll_timer_->start();
}

void thistory_form::show_failure(const std::exception& e) {
    state_label->setText(qtext(1828) + QString::fromStdString(e.what()));
}

void thistory_form::poll() {
    std::erase_if(abandoned_, [](const std::function<bool()>& ended) { return ended(); });
    if (listing_ && listing_->finished()) {
        // Taken out of the member before take(), which may throw: a failed listing is then
        // reported once and not again at the next tick.
        const auto read = std::move(listing_);
        try {
            meters_ = read->take();
            // Clearing and refilling the combo changes its edit text, so the serial typed or set
            // by open_for() is saved and put back.
            const QString typed = serial_combo->currentText();
            serial_combo->clear();
            for (const history::known_meter& m : meters_)
                serial_combo->addItem((QString::number(m.serial) + QStringLiteral("  ") +
                                       QString::fromStdString(m.description))
                                          .trimmed());
            serial_combo->setEditText(typed);
            // The meter on screen (or the only one) with its whole stored span.
            if (chosen_serial() == 0 && meters_.size() == 1) serial_combo->setCurrentIndex(0);
            // Replaces a bare number with its full item: "1234" becomes "1234  description" if
            // that meter is listed.
            for (std::size_t i = 0; i < meters_.size(); ++i)
                if (meters_[i].serial == chosen_serial()) serial_combo->setCurrentIndex(int(i));
            meter_chosen();
            state_label->setText(qtext(1833).arg(meters_.size()));
        } catch (const std::exception& e) {
            show_failure(e);
        }
    }
    if (reading_ && reading_->finished()) {
        const auto read = std::move(reading_);
        // Done before take(), so that OK is available again after a failed read too.
        ok_button->setEnabled(!store_edit->text().trimmed().isEmpty());
        try {
            history::history_view view = read->take();
            state_label->clear();
            // Hidden before the handler runs, so the window is out of the way when the history
            // arrives. hide() does not emit rejected.
            hide();
            shown_(std::move(view));
        } catch (const std::exception& e) {
            show_failure(e);
        }
    }
    if (!listing_ && !reading_ && abandoned_.empty()) poll_timer_->stop();
}

} // namespace tavlar
