/*
 * Edits the mapping of ports to device paths, with one editable list per port. refresh() fills the
 * lists and remembers the text it put in each field; ok_buttonClick() compares the fields with
 * that memory and stores only the ports that differ. Each successful store renews the memory, so
 * pressing OK again after a refused path does not store the earlier ports twice.
 */
#include "ui/acquisition/ports_form.h"

#include "acquire/port_devices.h"
#include "acquire/serial_devices.h"
#include "ui/common/captioned.h"
#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <surel_files/file_error.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace tavlar {

Tports_form::Tports_form(QWidget* parent, std::string devices_root)
    : QDialog(parent), devices_root_(std::move(devices_root)) {
    setObjectName(QStringLiteral("ports_form"));
    setModal(true);
    resize(536, 262);
    register_caption(this, 1900);
    set_caption(this, qtext(1900));

    hint_label = captioned<QLabel>(this, "hint_label", 8, 8, 520, 32, 1901);
    hint_label->setWordWrap(true);
    // Ports count from 0 and their names from 1: port 2 gets the label COM3, the placeholder
    // /dev/ttyS2 and y = 48 + 2 * 28 = 104. The arrays hold six entries, so kPortCount must not
    // exceed 6.
    for (int port = 0; port < acquire::kPortCount; ++port) {
        const int y = 48 + port * 28;
        port_labels[size_t(port)] = place<QLabel>(this, ("port_label_" + std::to_string(port + 1)).c_str(), 8,
                                                  y + 3, 48, 17);
        port_labels[size_t(port)]->setText(QStringLiteral("COM%1").arg(port + 1));
        auto* combo = place<QComboBox>(this, ("device_combo_" + std::to_string(port + 1)).c_str(), 60, y, 468, 22);
        combo->setEditable(true);
        // Enter in the field would otherwise add the typed path to the list, which holds only
        // devices that were found.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyS%1").arg(port));
        device_combos[size_t(port)] = combo;
    }
    refresh_button = captioned<QPushButton>(this, "refresh_button", 8, 226, 129, 25, 1902);
    ok_button = place<QPushButton>(this, "ok_button", 264, 226, 129, 25);
    ok_button->setText(QStringLiteral("OK"));
    ok_button->setDefault(true);
    cancel_button = captioned<QPushButton>(this, "cancel_button", 399, 226, 129, 25, 1401);

    connect(refresh_button, &QPushButton::clicked, this, &Tports_form::refresh);
    connect(ok_button, &QPushButton::clicked, this, &Tports_form::ok_buttonClick);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the loop because refresh() writes to every combo box.
    refresh();
}

void Tports_form::refresh() {
    const auto devices = acquire::list_serial_devices(devices_root_);
    for (int port = 0; port < acquire::kPortCount; ++port) {
        QComboBox* combo = device_combos[size_t(port)];
        // A path typed but not yet stored is lost here, as the field returns to the current
        // mapping.
        combo->clear();
        for (const auto& d : devices) {
            combo->addItem(QString::fromStdString(d.path));
            combo->setItemData(combo->count() - 1, QString::fromStdString(acquire::device_caption(d)), Qt::ToolTipRole);
        }
        shown_[size_t(port)] = QString::fromStdString(acquire::port_device(port));
        // Must follow the filling: the first item added to an empty list becomes current and puts
        // its own path in the field.
        combo->setEditText(shown_[size_t(port)]);
    }
}

void Tports_form::ok_buttonClick() {
    for (int port = 0; port < acquire::kPortCount; ++port) {
        QComboBox* combo = device_combos[size_t(port)];
        const QString text = combo->currentText().trimmed();
        if (text == shown_[size_t(port)])
            continue;
        try {
            acquire::store_port_device(port, text.toStdString());
            // Read back instead of copied from the field, so the memory holds what the mapping now
            // reports.
            shown_[size_t(port)] = QString::fromStdString(acquire::port_device(port));
        } catch (const std::exception& e) {
            // Ports stored before this one stay stored: the file never holds half a line.
            show_box(QStringLiteral("COM%1: ").arg(port + 1) + qtext(1903) + QStringLiteral("\n") +
                         QString::fromUtf8(e.what()),
                     QStringLiteral("Error"), box_kind::error);
            // Returning here leaves the later ports untried and the window open.
            combo->setFocus();
            return;
        }
    }
    accept();
}

} // namespace tavlar
