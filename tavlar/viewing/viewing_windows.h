// Windows of the archive views created at start-up. They carry their captions,
// language updaters and value-bound lists; the views are added with their features.
#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QProgressBar;

namespace tavlar {

class tenumcombo;
class tenumcomboinf;

// Display parameters: report template, report type and reporting period.
class Tparam_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tparam_form(QWidget* parent = nullptr);
    // Reporting-period type in force: 0 given period, 1 daily report for a month, 2 hourly for a day.
    int report_type() const;
    // Makes a reporting-period type the one in force.
    void set_report_type(int type);
    // Help file and context of the window.
    QString help_file;
    int help_context = 2;

    QGroupBox* main_group;
    tenumcombo* report_type_combo;
    tenumcomboinf* report_type_binding;
};

// Abnormal and service situations of the held archive.
class Tnestarc_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tnestarc_form(QWidget* parent = nullptr);
    tenumcombo* nstime_type_combo;
    tenumcomboinf* nstime_type_binding;
};

// Small progress window shown while tables are prepared.
class Tpleasewait_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tpleasewait_form(QWidget* parent = nullptr);
    QProgressBar* progr;
};

} // namespace tavlar
