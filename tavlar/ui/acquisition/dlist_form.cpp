/*
 * Shows the device directory as a grid, for managing devices and for choosing one. show_list runs
 * the window modally and reports whether it was closed with OK; the caller then reads the choice
 * through selected_row, as the grid keeps its contents after closing. Adding, editing and deleting
 * change the directory, not the grid, and refill then reads it anew. The grid is also the source
 * for editing, so the cell texts, with "-" for an absent address or telephone, are parsed back
 * into a record.
 */
#include "ui/acquisition/dlist_form.h"

#include "acquire/decimal_text.h"
#include "ui/acquisition/prib_prop_form.h"
#include "ui/acquisition/pribdb_boxes.h"
#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>

namespace tavlar {
namespace {

// Minimum widths of the first four columns; the fifth stretches over the rest and needs none.
constexpr int k_column_widths[4] = {80, 80, 56, 89};
constexpr int k_columns = 5; // serial, address, port, telephone, description

QString port_cell(const directory::device_row& d) {
    // The port is shown only for a device with a network address. Ports count from 0 in the
    // directory and from 1 on screen, so port 0 reads COM1.
    if (d.netnum == directory::no_netnum)
        return QStringLiteral("-");
    return d.port == directory::any_port ? qtext(1906) : QStringLiteral("COM%1").arg(d.port + 1);
}

QPushButton* button_in(QWidget* parent, const char* name, int x, int y, int w) {
    return place<QPushButton>(parent, name, x, y, w, 25);
}

} // namespace

// The properties window is borrowed, not owned, and must exist whenever a device is added or
// edited.
Tdescrlist_form::Tdescrlist_form(Tprib_prop_form* properties, QWidget* parent)
    : QDialog(parent), properties_(properties) {
    setObjectName(QStringLiteral("descrlist_form"));
    setWindowTitle(QStringLiteral("Список описаний приборов"));
    setModal(true);
    resize(535, 348);

    pribdb_grid = place<QTableWidget>(this, "pribdb_grid", 8, 8, 519, 225);
    pribdb_grid->setColumnCount(k_columns);
    pribdb_grid->horizontalHeader()->setStretchLastSection(true);
    pribdb_grid->verticalHeader()->hide();
    pribdb_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    pribdb_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    pribdb_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pribdb_grid->setRowCount(1);

    show_prib_rad = place<tradio_group>(this, "show_prib_rad", 8, 240, 360, 97);
    add_button = button_in(this, "add_button", 376, 248, 151);
    edit_button = button_in(this, "edit_button", 376, 278, 151);
    delete_button = button_in(this, "delete_button", 376, 308, 73);
    ok_button = button_in(this, "ok_button", 454, 308, 73);
    ok_button->setText(QStringLiteral("OK"));
    refresh_texts();
    register_window_refresh(this, [this] { refresh_texts(); });

    connect(show_prib_rad, &tradio_group::clicked, this, [this](int) { refill(); });
    connect(add_button, &QPushButton::clicked, this, &Tdescrlist_form::add_buttonClick);
    connect(edit_button, &QPushButton::clicked, this, &Tdescrlist_form::edit_buttonClick);
    connect(delete_button, &QPushButton::clicked, this, &Tdescrlist_form::delete_buttonClick);
    connect(ok_button, &QPushButton::clicked, this, &Tdescrlist_form::ok_buttonClick);
    // A double click on the blank row of an empty list does nothing, since edit_buttonClick
    // returns on an empty serial number.
    connect(pribdb_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { edit_buttonClick(); });
}

void Tdescrlist_form::refresh_texts() {
    setWindowTitle(qtext(1004));
    pribdb_grid->setHorizontalHeaderLabels({qtext(1000), qtext(1001), qtext(1905), qtext(1002), qtext(1003)});
    // The design widths, or wider where this font needs it for a header; the
    // description takes what is left of the grid.
    for (int c = 0; c < k_columns - 1; ++c)
        pribdb_grid->setColumnWidth(c, qMax(k_column_widths[c], pribdb_grid->horizontalHeader()->sectionSizeHint(c)));
    show_prib_rad->setTitle(qtext(1008));
    // The choice is read before the items are replaced and set again afterwards, so new texts do
    // not change the filter. With nothing chosen yet, as on the first call, the first item is
    // taken.
    const int index = show_prib_rad->item_index();
    show_prib_rad->set_items({qtext(1010), qtext(1011), qtext(1012)});
    show_prib_rad->set_item_index(index < 0 ? 0 : index);
    add_button->setText(qtext(1005));
    delete_button->setText(qtext(1006));
    edit_button->setText(qtext(1007));
}

bool Tdescrlist_form::show_list(directory::list_filter filter, bool filter_enabled) {
    // The filter's numeric value is used as the button index, and refill converts it back, so
    // list_filter must keep the order of the three items. No refill is needed here, because
    // showing the window does it.
    show_prib_rad->set_item_index(int(filter));
    show_prib_rad->setEnabled(filter_enabled);
    exec();
    return chosen_;
}

void Tdescrlist_form::showEvent(QShowEvent* event) {
    refresh_texts();
    // Reset at each showing, so an OK from an earlier use cannot count as a choice when the window
    // is now closed another way.
    chosen_ = false;
    refill();
    QDialog::showEvent(event);
}

void Tdescrlist_form::refill() {
    // Read before the grid is resized, which can move the current row. It is a position, not a
    // device: a changed order selects whichever device now stands there.
    const int kept = pribdb_grid->currentRow();
    const auto filter = directory::list_filter(qMax(0, show_prib_rad->item_index()));
    const std::vector<directory::device_row> rows = directory::list_devices(filter);
    pribdb_grid->clearContents();
    // At least one row stays, so an empty directory shows a blank line without items, which
    // selected_row reports as empty texts.
    pribdb_grid->setRowCount(qMax<int>(1, int(rows.size())));
    for (int r = 0; r < int(rows.size()); ++r) {
        const directory::device_row& d = rows[size_t(r)];
        const QString cells[k_columns] = {QString::number(d.serial), from_utf8(d.netnum_text()), port_cell(d),
                                          from_utf8(d.phone), from_utf8(d.descr)};
        for (int c = 0; c < k_columns; ++c)
            pribdb_grid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Brings the old position into the new range: with five rows and the last one deleted, 4
    // becomes 3. No earlier selection, -1, becomes 0.
    pribdb_grid->selectRow(qBound(0, kept, pribdb_grid->rowCount() - 1));
}

Tdescrlist_form::row_cells Tdescrlist_form::selected_row() const {
    const int r = pribdb_grid->currentRow();
    auto cell = [&](int c) {
        // A missing row or item gives an empty text instead of a null access; callers recognise a
        // blank line by its empty serial.
        const QTableWidgetItem* item = r >= 0 ? pribdb_grid->item(r, c) : nullptr;
        return item ? item->text() : QString();
    };
    // Column 2, the port, is left out because its text is meant for display; edit_buttonClick
    // reads the port from the directory.
    return {cell(0), cell(1), cell(3), cell(4)};
}

void Tdescrlist_form::add_buttonClick() {
    QString entry;
    // Asks until a valid, unused serial number is entered or the dialog is cancelled. The last
    // entry is put back each time so it can be corrected.
    for (;;) {
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("serial_input"));
        ask.setWindowTitle(qtext(1000));
        ask.setLabelText(qtext(1009));
        ask.setTextValue(entry);
        if (ask.exec() != QDialog::Accepted)
            return;
        entry = ask.textValue();
        const std::string text = to_utf8(entry);
        const auto serial = directory::parse_serial(text);
        if (!serial)
            show_box(qtext(338), QStringLiteral("Error"), box_kind::error);
        const auto number = parse_decimal(text);
        // Checked apart from parse_serial, so a number it refuses can still be reported as taken,
        // and both boxes may follow one entry. The range test comes before the cast, which keeps a
        // number too large for 32 bits from turning into some other serial.
        const bool taken = number && *number >= 0 && *number <= INT32_MAX && directory::device_exists(int32_t(*number));
        if (taken)
            show_box(qtext(339), QStringLiteral("Error"), box_kind::error);
        if (serial && !taken) {
            // A new device starts without a network address or modem. The serial is passed on only
            // here, once both checks have succeeded.
            open_properties({*serial, "Surel-5", false, 0, false, "0"});
            return;
        }
    }
}

void Tdescrlist_form::edit_buttonClick() {
    const row_cells row = selected_row();
    if (row.serial.isEmpty())
        return;
    directory::device_record r;
    r.serial = row.serial.toInt();
    r.descr = to_utf8(row.descr);
    r.network = row.netnum != QStringLiteral("-");
    r.netnum = r.network ? row.netnum.toInt() : 0;
    r.modem = row.phone != QStringLiteral("-");
    r.phone = r.modem ? to_utf8(row.phone) : "0";
    // Taken from the directory because the cell holds only a label, such as COM1 or the text for
    // any port.
    r.port = directory::device_port_read(r.serial);
    open_properties(r);
}

void Tdescrlist_form::delete_buttonClick() {
    const row_cells row = selected_row();
    if (row.serial.isEmpty())
        return;
    if (show_box(qtext(340) + row.serial, QStringLiteral("Confirm"), box_kind::question,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // directory_write expects a success value from the action, and the removal yields none that is
    // used here, so reaching the end counts as success.
    directory_write([&] {
        directory::device_remove(row.serial.toInt());
        return true;
    });
    refill();
}

void Tdescrlist_form::ok_buttonClick() {
    chosen_ = true;
    accept();
}

void Tdescrlist_form::open_properties(const directory::device_record& record) {
    properties_->set_device(record);
    properties_->exec();
    // Refilled however the properties window was closed, so the grid matches the directory after
    // both saving and cancelling.
    refill();
}

} // namespace tavlar
