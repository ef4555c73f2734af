// The main window's pages that show the document: Parameters, Report and the
// graph's place. Each page class gets the controls the main window built (the
// controls keep their names there) and the document; it shows what the
// document holds and runs the page's buttons.
#pragma once

#include "archive_document.h"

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

// Report page: the text report, its hidden grid, Save and Print.
class report_page : public QObject {
    Q_OBJECT
  public:
    struct controls {
        QPlainTextEdit* RichEd;
        QPlainTextEdit* riched2;
        QTableWidget* StringGrid1;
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

  private:
    archive_document& doc_;
    controls c_;
    int observer_ = 0;
};

// The grid as a table widget (the hidden grid the text report was made of).
void fill_grid(QTableWidget* grid, const text_grid& cells);

// The text of report lines as a text box shows them.
QString report_text(const std::vector<std::string>& lines);

} // namespace tavlar
