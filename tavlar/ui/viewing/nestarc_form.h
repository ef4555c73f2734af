// The abnormal-situations window: event filters, the total, the text report
// of the events in the reporting period, its saving and printing.
#pragma once

#include "archive_document.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLabel;
class QPrintDialog;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QPlainTextEdit;

namespace tavlar {

class tenumcombo;
class tenumcomboinf;

class Tnestarc_form : public QDialog {
    Q_OBJECT
  public:
    // print_dialog: the main window's print dialog, which this window shares.
    Tnestarc_form(archive_document& doc, QPrintDialog* print_dialog, QWidget* parent = nullptr);
    ~Tnestarc_form() override;

    QLabel* shownests_label;
    QCheckBox* ns_vikl_box;
    QCheckBox* ns_vkl_box;
    QCheckBox* ns_datoff_box;
    QCheckBox* ns_daton_box;
    QCheckBox* ns_settime_box;
    QCheckBox* out_ns_time_check;
    tenumcombo* nstime_type_combo;
    tenumcomboinf* nstime_type_binding;
    QTabWidget* PageControl1;
    QWidget* report_tab;
    QTableWidget* StringGrid1;
    QPlainTextEdit* RichEd;
    QPlainTextEdit* RichEd2;
    QPushButton* savtxt_button;
    QPushButton* printtxt_button;
    QPushButton* preview_button;
    QFileDialog* savtxt_dialog;

    // Puts the document's abnormal-situations report into the window.
    void show_report();
    void savtxt_buttonClick();
    void printtxt_buttonClick();
    // A print preview of the report (open(): no nested event loop).
    void preview_buttonClick();
    // The print dialog in use from now on (a new one after a language switch).
    void use_print_dialog(QPrintDialog* dialog) { print_dialog_ = dialog; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void options_changed();
    QString save_folder_; // the archive folder when the window was made
    archive_document& doc_;
    QPrintDialog* print_dialog_;
    int observer_ = 0;
    int text_right_ = 0, text_bottom_ = 0, page_right_ = 0, page_bottom_ = 0, button_gap_ = 0;
};

} // namespace tavlar
