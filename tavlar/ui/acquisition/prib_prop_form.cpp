/*
 * Edits one directory record in a modal window. set_device() fills the controls and has to run
 * before the window is shown; device() reads the controls back into a new record, which OK checks
 * for an address clash before saving. The two check boxes decide which group is visible, but a
 * hidden group keeps its values and device() still reads them. The phone field applies one
 * directory rule in two places, to single keys in the event filter and to the whole text after an
 * edit.
 */
#include "ui/acquisition/prib_prop_form.h"

#include "ui/acquisition/pribdb_boxes.h"
#include "ui/common/captioned.h"
#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tavlar {
namespace {

QLabel* label_in(QWidget* parent, const char* name, int x, int y, int32_t text_id) {
    auto* label = place<QLabel>(parent, name, x, y);
    register_caption(label, text_id);
    set_caption(label, qtext(text_id));
    return label;
}

} // namespace

Tprib_prop_form::Tprib_prop_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("prib_prop_form"));
    setWindowTitle(QStringLiteral("Свойства прибора"));
    setModal(true);
    resize(300, 284);
    register_caption(this, 554);

    sernum_label = label_in(this, "sernum_label", 8, 12, 1000);
    sernum_edit = place<QLineEdit>(this, "sernum_edit", 128, 8, 162, 21);
    sernum_edit->setReadOnly(true);
    sernum_edit->installEventFilter(this);
    descr_label = label_in(this, "descr_label", 8, 40, 1003);
    descr_edit = place<QLineEdit>(this, "descr_edit", 128, 36, 162, 21);

    net_check = captioned<QCheckBox>(this, "net_check", 8, 68, 282, 17, 555);
    net_group = place<QGroupBox>(this, "net_group", 8, 88, 282, 73);
    netnum_label = label_in(net_group, "netnum_label", 8, 16, 1001);
    netnum_spin = place<QSpinBox>(net_group, "netnum_spin", 150, 12, 60, 21);
    // The spin box clamps what set_device() gives it: a record with number 120 would show 99, and
    // device() would return 99.
    netnum_spin->setRange(0, 99);
    port_label = label_in(net_group, "port_label", 8, 44, 1905);
    port_combo = place<QComboBox>(net_group, "port_combo", 150, 40, 124, 21);
    // This item stands for any port and must stay first, because set_device() and device() both
    // count on port n being item n + 1.
    port_combo->addItem(qtext(1906));
    for (int port = 1; port <= 6; ++port)
        port_combo->addItem(QStringLiteral("COM%1").arg(port));
    // The item's text is not a widget caption, so it needs its own callback on a language change.
    // Changing the text in place keeps the selection.
    register_window_refresh(this, [this] { port_combo->setItemText(0, qtext(1906)); });

    // Dialling out is not offered in this build: the box stays disabled.
    modem_check = captioned<QCheckBox>(this, "modem_check", 8, 168, 282, 17, 556);
    // setChecked() still works on a disabled box, so the record's modem flag and phone pass
    // through an edit unchanged by this box.
    modem_check->setEnabled(false);
    modem_group = place<QGroupBox>(this, "modem_group", 8, 188, 282, 45);
    phone_label = label_in(modem_group, "phone_label", 8, 16, 557);
    phone_edit = place<QLineEdit>(modem_group, "phone_edit", 150, 12, 124, 21);
    phone_edit->installEventFilter(this);

    ok_button = place<QPushButton>(this, "ok_button", 56, 248, 89, 25);
    ok_button->setText(QStringLiteral("OK"));
    ok_button->setDefault(true);
    cancel_button = captioned<QPushButton>(this, "cancel_button", 156, 248, 89, 25, 1020);

    // toggled also fires when set_device() changes the box, which clicked would not.
    connect(net_check, &QCheckBox::toggled, this, [this] { show_groups(); });
    connect(modem_check, &QCheckBox::toggled, this, [this] { show_groups(); });
    // textEdited does not fire for setText(), so the correction made in phone_edited() does not
    // call it again.
    connect(phone_edit, &QLineEdit::textEdited, this, &Tprib_prop_form::phone_edited);
    connect(ok_button, &QPushButton::clicked, this, &Tprib_prop_form::ok_buttonClick);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void Tprib_prop_form::set_device(const directory::device_record& record) {
    sernum_edit->setText(QString::number(record.serial));
    descr_edit->setText(from_utf8(record.descr));
    net_check->setChecked(record.network);
    netnum_spin->setValue(record.netnum);
    // Port 2 selects item 3, "COM3", and device() turns it back into 2. A value outside 0..5
    // selects item 0, which reads back as any_port.
    port_combo->setCurrentIndex(record.port >= 0 && record.port <= 5 ? record.port + 1 : 0);
    modem_check->setChecked(record.modem);
    phone_edit->setText(from_utf8(record.phone));
    // Needed even with the toggled connections: they stay silent when a box already had the
    // record's state.
    show_groups();
}

directory::device_record Tprib_prop_form::device() const {
    directory::device_record r;
    // The serial number travels as text in the read-only field; before set_device() the field is
    // empty and this gives 0.
    r.serial = sernum_edit->text().toInt();
    r.descr = to_utf8(descr_edit->text());
    r.network = net_check->isChecked();
    r.netnum = netnum_spin->value();
    r.port = port_combo->currentIndex() > 0 ? port_combo->currentIndex() - 1 : directory::any_port;
    r.modem = modem_check->isChecked();
    r.phone = to_utf8(phone_edit->text());
    return r;
}

void Tprib_prop_form::ok_buttonClick() {
    const directory::device_record r = device();
    // Every device of the directory counts, whatever the list window shows:
    // two devices on one line must never share an address.
    if (const auto other = directory::address_conflict(r, directory::list_devices())) {
        show_box(qtext(341) + QString::number(*other), QStringLiteral("Error"), box_kind::error);
        // The window stays open with its values, so the address can be changed and OK pressed
        // again.
        return;
    }
    directory_write([&] { return directory::save_device(r); });
    accept();
}

void Tprib_prop_form::show_groups() {
    net_group->setVisible(net_check->isChecked());
    modem_group->setVisible(modem_check->isChecked());
}

void Tprib_prop_form::showEvent(QShowEvent* event) {
    // Covers the first showing too, when no box has been toggled and both groups would still be
    // visible.
    show_groups();
    QDialog::showEvent(event);
}

bool Tprib_prop_form::eventFilter(QObject* watched, QEvent* event) {
    // The serial field hands the focus on to OK. The focus event itself still reaches the field,
    // while a mouse press is swallowed so that it cannot place the cursor there.
    if (watched == sernum_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        ok_button->setFocus();
        return event->type() == QEvent::MouseButtonPress;
    }
    if (watched == phone_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, go straight to the field. A single character goes
        // through the directory's rule, which can refuse it, accept it or give another in its
        // place.
        if (text.size() == 1) {
            const auto accepted = directory::accept_phone_char(text.at(0).unicode());
            if (!accepted) {
                show_box(qtext(343), QStringLiteral("Warning"), box_kind::warning);
                return true;
            }
            if (*accepted != char32_t(text.at(0).unicode())) {
                // The replacement is inserted here and the key consumed; passing the key on would
                // add the original character as well.
                phone_edit->insert(QString(QChar(char16_t(*accepted))));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Pasted text follows the typing rule without a box per character.
void Tprib_prop_form::phone_edited(const QString& text) {
    QString clean;
    for (QChar c : text)
        if (const auto accepted = directory::accept_phone_char(c.unicode()))
            clean += QChar(char16_t(*accepted));
    // Differs when a character was dropped and also when one was only replaced.
    if (clean != text) {
        // The cursor is read before setText(), which moves it to the end. With 10 characters cut
        // to 7 and the cursor at 9, it goes back to 6; the result is held at 0 or above.
        const int at = phone_edit->cursorPosition() - int(text.size() - clean.size());
        phone_edit->setText(clean);
        phone_edit->setCursorPosition(qMax(0, at));
    }
}

} // namespace tavlar
