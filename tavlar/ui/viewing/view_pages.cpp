#include "view_pages.h"

#include "ui/common/controls.h"
#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"
#include "text_output.h"

#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QPlainTextEdit>

namespace tavlar {

QString report_text(const std::vector<std::string>& lines) {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += QString::fromStdString(lines[i]);
    }
    return text;
}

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
    : QObject(parent), doc_(doc), c_(c) {
    c_.RichEd->setFont(report_font());
    c_.riched2->setFont(report_font());
    observer_ = doc_.add_observer([this](document_change change) {
        // A refresh that built no model leaves nothing to show.
        if (change == document_change::views || (change == document_change::archive && !doc_.arc_present()))
            show_views();
    });
    connect(c_.savtxt_button, &QPushButton::clicked, this, &report_page::savtxt_buttonClick);
    connect(c_.printtxt_button, &QPushButton::clicked, this, &report_page::printtxt_buttonClick);
}

report_page::~report_page() { doc_.remove_observer(observer_); }

void report_page::show_views() {
    if (!doc_.arc_present()) {
        c_.RichEd->clear();
        c_.StringGrid1->clear();
        return;
    }
    // The hidden grid stays empty: the document holds the cells (the Excel
    // export reads them there), and thousands of table items cost more than
    // the whole report build.
    c_.RichEd->setPlainText(report_text(doc_.table().lines));
}

void report_page::savtxt_buttonClick() {
    save_text_by_dialog(c_.savtxt_dialog, shell().archive_folder, c_.RichEd->toPlainText(),
                        text_name_for(doc_.file_name()));
}

void report_page::printtxt_buttonClick() { print_by_dialog(c_.print_dialog, c_.RichEd, c_.riched2); }

} // namespace tavlar
