/*
 * Links the device controls of the main window with the device directory. On the load page an
 * RS-485 device comes either from the list window or from a typed address, and the fields shown
 * tell which. On the Parameters page the description is saved when the field loses the focus,
 * which an event filter detects, by comparing it with the text remembered earlier. set_held_serial
 * only stores the number; device_identity_show must follow to bring the fields up to date.
 */
#include "ui/acquisition/device_choice.h"

#include "ui/acquisition/dlist_form.h"
#include "acquire/pribdb.h"
#include "ui/acquisition/pribdb_boxes.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavlar {

tdevice_choice::tdevice_choice(controls c, std::function<Tdescrlist_form*()> list_window,
                               std::function<void()> description_saved, QObject* parent)
    : QObject(parent), c_(c), list_window_(std::move(list_window)), description_saved_(std::move(description_saved)) {
    // One filter serves four fields: the description field is watched for edits, the other three
    // only pass the focus on.
    for (QLineEdit* e : {c_.sernum_485_edit, c_.netnum_485_edit, c_.descr_485_edit, c_.descr_prib_edit})
        e->installEventFilter(this);
    connect(c_.select_485_button, &QPushButton::clicked, this, &tdevice_choice::select_485_buttonClick);
    connect(c_.select_485_num, &QPushButton::clicked, this, &tdevice_choice::select_485_numClick);
    connect(c_.descrlist_button, &QPushButton::clicked, this, &tdevice_choice::descrlist_buttonClick);
}

void tdevice_choice::device_identity_show() {
    const int32_t serial = held_serial_;
    // Zero and negative numbers both mean no known device. The description is emptied and
    // disabled, since there is no serial to store it under.
    if (serial <= 0) {
        c_.serial_edit->setText(qtext(157));
        c_.descr_prib_edit->clear();
        c_.descr_prib_edit->setEnabled(false);
        return;
    }
    c_.serial_edit->setText(QString::number(serial));
    c_.descr_prib_edit->setText(from_utf8(directory::device_descr_read(serial)));
    c_.descr_prib_edit->setEnabled(true);
    // Remembered after the field is filled, so leaving it unedited raises no question, even if it
    // had the focus during the change.
    remembered_descr_ = c_.descr_prib_edit->text();
}

void tdevice_choice::select_485_buttonClick() {
    Tdescrlist_form* list = list_window_();
    // Only network devices are offered and the filter is locked. Closing the list without OK
    // returns false and leaves the earlier choice in place.
    if (!list || !list->show_list(directory::list_filter::network, false))
        return;
    const Tdescrlist_form::row_cells row = list->selected_row();
    c_.sernum_485_edit->setText(row.serial);
    c_.netnum_485_edit->setText(row.netnum);
    c_.descr_485_edit->setText(row.descr);
    for (QWidget* w : std::initializer_list<QWidget*>{c_.sernum_485_label, c_.sernum_485_edit, c_.netnum_485_label,
                                                       c_.netnum_485_edit, c_.descr_485_label, c_.descr_485_edit})
        w->show();
}

void tdevice_choice::select_485_numClick() {
    QString entry;
    std::optional<int32_t> address;
    // Repeats until the address parses. A refused entry is offered again for correction, and
    // cancelling leaves the fields untouched.
    while (!address) {
        QInputDialog ask(c_.select_485_num->window());
        ask.setObjectName(QStringLiteral("netnum_input"));
        ask.setWindowTitle(qtext(1001));
        ask.setLabelText(qtext(552));
        ask.setTextValue(entry);
        if (ask.exec() != QDialog::Accepted)
            return;
        entry = ask.textValue();
        address = directory::parse_netnum(to_utf8(entry));
        if (!address)
            show_box(qtext(553), QStringLiteral("Error"), box_kind::error);
    }
    // A typed address has no known serial number or description, so those left from an earlier
    // list choice are cleared and hidden.
    c_.sernum_485_edit->clear();
    c_.descr_485_edit->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{c_.sernum_485_label, c_.sernum_485_edit, c_.descr_485_label,
                                                       c_.descr_485_edit})
        w->hide();
    c_.netnum_485_edit->setText(QString::number(*address));
    c_.netnum_485_label->show();
    c_.netnum_485_edit->show();
}

void tdevice_choice::descrlist_buttonClick() {
    if (Tdescrlist_form* list = list_window_())
        list->show_list(directory::list_filter::all, true);
}

void tdevice_choice::descr_prib_editExit() {
    const QString text = c_.descr_prib_edit->text();
    if (text == remembered_descr_)
        return;
    asking_ = true;
    const auto answer =
        show_box(qtext(342), QStringLiteral("Confirm"), box_kind::question, QMessageBox::Yes | QMessageBox::No);
    asking_ = false;
    // Any answer but Yes, closing the box included, puts the remembered text back.
    if (answer != QMessageBox::Yes) {
        c_.descr_prib_edit->setText(remembered_descr_);
        return;
    }
    remembered_descr_ = text;
    // The views are rebuilt only after the directory reports a successful write.
    if (directory_write([&] { return directory::device_descr_write(held_serial_, to_utf8(text)); }) &&
        description_saved_)
        description_saved_();
}

bool tdevice_choice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.descr_prib_edit) {
        // While the question is open, a returning focus must not store the unsaved text as the
        // remembered one, or No would restore the wrong text. The isEnabled test covers the field
        // being disabled while focused: Qt then sends a focus-out too, and the field has just been
        // emptied.
        if (event->type() == QEvent::FocusIn && !asking_)
            remembered_descr_ = c_.descr_prib_edit->text();
        else if (event->type() == QEvent::FocusOut && !asking_ && c_.descr_prib_edit->isEnabled())
            descr_prib_editExit();
    } else if (event->type() == QEvent::FocusIn) {
        // The RS-485 fields are read-only: entering one goes on to the choice button.
        c_.select_485_button->setFocus();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavlar
