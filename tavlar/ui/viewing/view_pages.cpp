/*
 * Keeps the parameter fields and the report page in step with the archive document. Each page
 * registers an observer with the document and refills its widgets when a change concerns it. The
 * report page shows the same table either as a grid, read straight from the document's cells, or
 * as text in a box that is filled only when needed. Saving, printing and previewing take the text
 * from that box and so bring it up to date first; the CSV export reads the document's table
 * instead.
 */
#include "view_pages.h"

#include "ui/common/controls.h"
#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"
#include "csv_export.h"
#include "table_view.h"
#include "text_output.h"
#include "ui/common/message_box.h"

#include <QFileInfo>

#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QPlainTextEdit>

namespace tavlar {

// Line breaks go between lines and none after the last, so splitting the text at '\n' gives back
// the same number of lines: {"a", "b"} becomes "a\nb".
QString report_text(const std::vector<std::string>& lines) {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += QString::fromStdString(lines[i]);
    }
    return text;
}

// Row 0 of the cells holds the headings, so cells row 1 lands in grid row 0 and a grid of headings
// alone gets no rows. The counts are set before the items, which need an existing place; the
// widget then owns them.
void fill_grid(QTableWidget* grid, const text_grid& cells) {
    grid->clear();
    const int columns = cells.empty() ? 0 : int(cells.front().size());
    grid->setColumnCount(columns);
    grid->setRowCount(cells.empty() ? 0 : int(cells.size()) - 1);
    for (int c = 0; c < columns; ++c)
        grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(cells.front()[size_t(c)])));
    for (size_t r = 1; r < cells.size(); ++r)
        for (size_t c = 0; c < cells[r].size(); ++c)
            grid->setItem(int(r - 1), int(c), new QTableWidgetItem(QString::fromStdString(cells[r][c])));
}

// --- parameters ------------------------------------------------------------------

parameters_page::parameters_page(archive_document& doc, const controls& c, QObject* parent)
    : QObject(parent), doc_(doc), c_(c) {
    observer_ = doc_.add_observer([this](document_change change) {
        if (change == document_change::archive)
            show_document();
    });
}

// The observer captures this page, so it has to be withdrawn before the page goes; the document
// must still exist at that moment.
parameters_page::~parameters_page() { doc_.remove_observer(observer_); }

void parameters_page::show_document() {
    const device_display& p = doc_.params_display();
    c_.vtot_edit->setText(QString::fromStdString(p.total_volume));
    c_.dtime_edit->setText(QString::fromStdString(p.date_time));
    c_.timenar_edit->setText(QString::fromStdString(p.operating_hours));
    c_.sreda_edit->setText(QString::fromStdString(p.medium));
    // The serial and its description come from the device directory
    // (tdevice_choice), which also keeps what the user types there.
}

// --- report ----------------------------------------------------------------------

report_page::report_page(archive_document& doc, const controls& c, QObject* parent)
    : QObject(parent), doc_(doc), c_(c), model_(new grid_model(this)) {
    c_.RichEd->setFont(report_font());
    c_.riched2->setFont(report_font());
    c_.StringGrid1->setModel(model_);
    // A plain button never emits toggled, on which the switch between text and table depends.
    c_.table_button->setCheckable(true);
    connect(c_.table_button, &QPushButton::toggled, this, &report_page::show_table);
    connect(c_.StringGrid1, &table_view::export_csv_requested, this, &report_page::export_csv);
    connect(c_.preview_button, &QPushButton::clicked, this, &report_page::preview_buttonClick);
    observer_ = doc_.add_observer([this](document_change change) {
        // A refresh that built no model leaves nothing to show.
        if (change == document_change::views || (change == document_change::archive && !doc_.arc_present()))
            show_views();
    });
    connect(c_.savtxt_button, &QPushButton::clicked, this, &report_page::savtxt_buttonClick);
    connect(c_.printtxt_button, &QPushButton::clicked, this, &report_page::printtxt_buttonClick);
}

report_page::~report_page() { doc_.remove_observer(observer_); }

// Runs after the document has rebuilt its table. The grid is always renewed, but the text box is
// only marked stale while the table hides it, which saves building a long text nobody sees.
void report_page::show_views() {
    if (!doc_.arc_present()) {
        c_.RichEd->clear();
        model_->set_grid(nullptr);
        // The emptied box is the right content now; a flag left set would make the next save or
        // print call fill_text without an archive.
        text_stale_ = false;
        return;
    }
    // The view reads the document's cells: a reset is all a rebuild costs it.
    model_->set_grid(&doc_.table().table.grid);
    // Must follow set_grid, since the widths are measured from the model's new headings and first
    // row.
    c_.StringGrid1->fit_columns();
    if (c_.table_button->isChecked())
        text_stale_ = true;
    else
        fill_text();
}

void report_page::fill_text() {
    c_.RichEd->setPlainText(report_text(doc_.table().lines));
    text_stale_ = false;
}

// Serves both the button and direct calls. Text that went stale behind the table is filled before
// the box appears.
void report_page::show_table(bool shown) {
    if (!shown && text_stale_) fill_text();
    c_.StringGrid1->setVisible(shown);
    c_.RichEd->setVisible(!shown);
    // When the button itself made the call, its state already matches and nothing is emitted.
    // After a direct call the button changes and calls back here once with the same value, and
    // there it ends.
    c_.table_button->setChecked(shown);
}

void report_page::savtxt_buttonClick() {
    if (text_stale_) fill_text();
    save_text_by_dialog(c_.savtxt_dialog, shell().archive_folder, c_.RichEd->toPlainText(),
                        text_name_for(doc_.file_name()));
}

// Tells the printing code which lines of the report form the table's heading and where the table
// ends. It is computed from the current table, so callers refresh stale text first to keep both in
// agreement. For 2 header lines and a grid of 25 rows, headings included, the arguments are 2 and
// 28.
table_heading report_page::heading() const {
    if (!doc_.arc_present()) return {};
    return framed_table_heading(doc_.table().prepared.header.size(), doc_.table().table.grid.size() + 3);
}

void report_page::printtxt_buttonClick() {
    if (text_stale_) fill_text();
    print_by_dialog(c_.print_dialog, c_.RichEd, c_.riched2, heading());
}

void report_page::preview_buttonClick() {
    if (text_stale_) fill_text();
    // Uses the print dialog's printer, so page settings made there hold for the preview too.
    preview_text_box(c_.RichEd->window(), c_.print_dialog->printer(), c_.RichEd, heading());
}

void report_page::export_csv() {
    if (!doc_.arc_present()) return;
    // The dialog is built once and reused. Its signal is connected here and not at each opening,
    // or a second export would write the file twice.
    if (!csv_dialog_) {
        csv_dialog_ = new QFileDialog(c_.StringGrid1->window());
        csv_dialog_->setObjectName(QStringLiteral("csv_dialog"));
        csv_dialog_->setAcceptMode(QFileDialog::AcceptSave);
        csv_dialog_->setDefaultSuffix(QStringLiteral("csv"));
        connect(csv_dialog_, &QFileDialog::fileSelected, this, [this](const QString& path) { write_csv(path); });
    }
    csv_dialog_->setWindowTitle(qtext(1952));
    csv_dialog_->setNameFilter(qtext(1953));
    // Folder and proposed name are set at each opening, because another archive may have been
    // loaded since the last one.
    csv_dialog_->setDirectory(shell().archive_folder);
    const QString archive = QString::fromStdString(doc_.file_name());
    if (!archive.isEmpty()) csv_dialog_->selectFile(QFileInfo(archive).completeBaseName() + QStringLiteral(".csv"));
    // Returns at once; the writing happens in write_csv when the dialog reports a chosen file.
    csv_dialog_->open();
}

bool report_page::write_csv(const QString& path) {
    // Checked again because the dialog does not block its caller, and the archive may have gone
    // while it was open.
    if (!doc_.arc_present()) return false;
    const archive_kind kind = doc_.kind();
    // The kind selects the mass units handed over with the table, so both must come from the same
    // document state.
    const std::vector<std::string> lines =
        table_csv_lines(doc_.table().table, kind, doc_.archive().archive.mass_units(kind));
    std::string why;
    if (!write_text_file(path.toStdString(), lines, why)) {
        show_box(path + QStringLiteral("\n") + QString::fromStdString(why), QStringLiteral("Error"), box_kind::error);
        return false;
    }
    return true;
}

} // namespace tavlar
