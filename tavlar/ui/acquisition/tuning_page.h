// The "Tuning of archives" page: the editable archive configuration with its
// gauge, and the configuration read, configuration write (with the erase
// window) and clock write, each run as a job polled from a timer.
#pragma once

#include "job.h"
#include "modbus_step.h"

#include <QObject>

#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tavlar {

class download_page;
class tradio_group;
class Tstirform;

namespace acquire {
class tarcdescr_i;
}

struct tuning_page_controls {
    QSpinBox* arc_sutmonth_edit = nullptr;
    QSpinBox* arc_hourdays_edit = nullptr;
    QSpinBox* arc_minhours_edit = nullptr;
    tradio_group* m3tonn_sut_radio = nullptr;
    tradio_group* m3tonn_hour_radio = nullptr;
    tradio_group* m3tonn_min_radio = nullptr;
    QLineEdit* memsize_edit = nullptr;
    QProgressBar* arcdol_gauge = nullptr;
    QLabel* arcperep_label = nullptr;
    QPushButton* rdescrs_button = nullptr;
    QPushButton* wdescrs_button = nullptr;
    QPushButton* sinhrotime_button = nullptr;
    QLabel* sihrotime_time_label = nullptr;
};

class tuning_page : public QObject {
    Q_OBJECT
  public:
    // The link (port, speed, RS-485 target) comes from the load page; the
    // erase window is the application's (a page-owned one when null).
    tuning_page(const tuning_page_controls& controls, download_page& link, Tstirform* erase_window,
                QObject* parent = nullptr);
    ~tuning_page() override;

    // Writes descriptors into the page's controls.
    void redisplay(acquire::tarcdescr_i& d);
    void arc_arcsize_editChange();
    void arc_arcflags_editChange();
    void rdescrs_buttonClick();
    void wdescrs_buttonClick();
    void sinhrotime_buttonClick();
    // The 100 ms refresh of the clock label.
    void timer_tick();

    Tstirform* erase_window() const { return stir_; }

  private:
    enum class operation { none, read, write, clock };
    // Puts the load page's link (and RS-485 address, confirmed for `action`)
    // into the session's target; false when the user declined.
    bool set_target(const QString& action);
    void run(operation op, bool started, QPushButton* button);
    void poll_job();
    void finish(const acquire::job_report& r);

    tuning_page_controls c_;
    download_page& link_;
    Tstirform* stir_;
    operation op_ = operation::none; // the operation this page started and polls
    QPushButton* op_button_ = nullptr;
    QTimer* poll_timer_;
};

} // namespace tavlar
