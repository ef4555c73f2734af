// The display-parameters window: report template, report type and the
// reporting period, applied to the document.
#pragma once

#include "archive_document.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDateEdit;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace tavlar {

struct viewer_settings;

class tenumcombo;
class tenumcomboinf;

class Tparam_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tparam_form(archive_document& doc, QWidget* parent = nullptr);
    ~Tparam_form() override;
    // Reporting-period type in force: 0 given period, 1 daily report for a month, 2 hourly for a day.
    int report_type() const;
    // Makes a reporting-period type the one in force (groups, kind, period).
    void set_report_type(int type);
    // The default period type of the settings, when it differs from the one in force.
    void apply_settings(const viewer_settings& s);
    // Shown by its button: normal state, "reduce window" cleared.
    void show_normal();
    // After a load: shown as by its button unless the user closed it.
    void offer_after_load();
    // Position, size and whether the user closed it, from and into the settings.
    void apply_window_settings(const viewer_settings& s);
    void collect_window_settings(viewer_settings& s) const;
    bool closed_by_user() const { return closed_by_user_; }
    // The free-period group is usable only while an archive is present.
    void set_free_period_enabled(bool enabled);
    // Loads "std.s5t" from the template folder when it is there.
    void load_default_template(const QString& template_folder);

    QString help_file;
    int help_context = 2;

    QGroupBox* main_group;
    QGroupBox* templ_group;
    QLineEdit* report_templ_edit;
    QPushButton* report_templ_but1;
    QPushButton* report_templ_std_but;
    QPushButton* report_templ_ed_but;
    QFileDialog* templ_dialog;
    QGroupBox* report_type_group;
    tenumcombo* report_type_combo;
    tenumcomboinf* report_type_binding;
    QCheckBox* min_win_box;

    QGroupBox* arc_timed_sel_gr;
    QLabel* startdiap_label;
    QLabel* enddiap_label;
    QDateEdit* startdiap_DatePicker;
    QTimeEdit* startdiap_time;
    QDateEdit* enddiap_DatePicker;
    QTimeEdit* enddiap_time;
    QPushButton* timediap_apply;

    QGroupBox* arc_month_sel_gr;
    QLabel* monthsel_month_label;
    QSpinBox* monthsel_month_edit;
    QLabel* monthsel_year_label;
    QSpinBox* monthsel_year_edit;
    QPushButton* timediap_apply_monthsel;

    QGroupBox* arc_day_sel_gr;
    QLabel* daysel_day_label;
    QSpinBox* daysel_day_edit;
    QLabel* daysel_month_label;
    QSpinBox* daysel_month_edit;
    QLabel* daysel_year_label;
    QSpinBox* daysel_year_edit;
    QPushButton* timediap_apply_daysel;

    // Button handlers.
    void report_templ_but1Click();
    void report_templ_std_butClick();
    void report_templ_ed_butClick();
    void apply_click();

  signals:
    // F1: the window's help context.
    void help_wanted();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void build();
    void register_texts();
    void show_groups();
    void show_controls();  // the document's period controls into the widgets
    void read_controls();  // the widgets into the document (not applied)
    void control_changed(QPushButton* apply);
    void day_group_changed();
    void min_win_boxClick();
    void show_template_path();
    void show_template_error(const template_load_result& r, const QString& path);

    archive_document& doc_;
    int observer_ = 0;
    int full_height_ = 0;
    bool closed_by_user_ = false;
    bool showing_ = false; // writing the widgets: their change signals are not the user's
};

} // namespace tavlar
