// The main window's pages that show the document: Parameters, Report and the
// graph's place. Each page class gets the controls the main window built (the
// controls keep their names there) and the document; it shows what the
// document holds and runs the page's buttons.
#pragma once

#include "archive_document.h"
#include "print_pages.h"

#include <QObject>
#include <QPointer>

class QFileDialog;
class QFrame;
class QLineEdit;
class QPrintDialog;
class QPushButton;
class QTableWidget;
class QPlainTextEdit;

namespace tavlar {

class grid_model;
class table_view;
class tradio_group;

// Parameters page: device parameters, serial number and description.
class parameters_page : public QObject {
    Q_OBJECT
  public:
    struct controls {
        QLineEdit* vtot_edit;
        QLineEdit* dtime_edit;
        QLineEdit* timenar_edit;
        QLineEdit* sreda_edit;
    };
    parameters_page(archive_document& doc, const controls& c, QObject* parent);
    ~parameters_page() override;
    // Shows the device parameters of the document.
    void show_document();

  private:
    archive_document& doc_;
    controls c_;
    int observer_ = 0;
};

// Report page: the text report or the table (the "Table" button switches),
// Save and Print of the text report, copy and CSV export of the table.
class report_page : public QObject {
    Q_OBJECT
  public:
    struct controls {
        QPlainTextEdit* RichEd;
        QPlainTextEdit* riched2;
        table_view* StringGrid1;
        QPushButton* table_button;
        QPushButton* preview_button;
        QPushButton* savtxt_button;
        QPushButton* printtxt_button;
        QFileDialog* savtxt_dialog;
        QPrintDialog* print_dialog;
    };
    report_page(archive_document& doc, const controls& c, QObject* parent);
    ~report_page() override;
    // Puts the document's table and text report on the page.
    void show_views();
    void savtxt_buttonClick();
    void printtxt_buttonClick();
    // A print preview of the report (open(): no nested event loop).
    void preview_buttonClick();
    // The table in place of the text report, or the text again.
    void show_table(bool shown);
    // Opens the CSV save dialog (open(): no nested event loop).
    void export_csv();
    // Writes the table as CSV (the command-line tool's format); a failure is shown in a box.
    bool write_csv(const QString& path);
    QFileDialog* csv_dialog() const { return csv_dialog_; }
    // The print dialog in use from now on (a new one after a language switch).
    void use_print_dialog(QPrintDialog* dialog) { c_.print_dialog = dialog; }

  private:
    void fill_text();
    table_heading heading() const;

    archive_document& doc_;
    controls c_;
    grid_model* model_;
    QPointer<QFileDialog> csv_dialog_;
    // The text box is filled when it is shown: a rebuild while the table is
    // shown leaves it stale.
    bool text_stale_ = false;
    int observer_ = 0;
};

// The grid as a table widget (the hidden grid the text report was made of).
void fill_grid(QTableWidget* grid, const text_grid& cells);

// The text of report lines as a text box shows them.
QString report_text(const std::vector<std::string>& lines);

} // namespace tavlar
