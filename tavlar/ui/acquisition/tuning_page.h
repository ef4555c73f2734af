// The "Tuning of archives" page: the editable archive configuration with its
// gauge, and the configuration read, configuration write (with the erase
// window) and clock write, each run as a job polled from a timer.
#pragma once

#include "config_jobs.h"
#include "job.h"
#include "modbus_step.h"
#include "ui/acquisition/tuning_texts.h"

#include <QObject>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace tavlar {

class archive_document;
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
    QLineEdit* sernum_485_edit = nullptr; // the RS-485 panel's serial number from the directory
    QLineEdit* netnum_485_edit = nullptr; // and its address
};

class tuning_page : public QObject {
    Q_OBJECT
  public:
    // The link (port, speed, RS-485 target) comes from the load page; the
    // erase window is the application's (a page-owned one when null); the
    // document tells which meter's archive is held and whether it is saved.
    tuning_page(const tuning_page_controls& controls, download_page& link, Tstirform* erase_window,
                archive_document& doc, QObject* parent = nullptr);
    ~tuning_page() override;

    // Writes descriptors into the page's controls.
    void redisplay(acquire::tarcdescr_i& d);
    void arc_arcsize_editChange();
    void arc_arcflags_editChange();
    void rdescrs_buttonClick();
    void wdescrs_buttonClick();
    void sinhrotime_buttonClick();
    // The 100 ms refresh of the clock label and the configuration's source.
    void timer_tick();
    // The line under the buttons: where the page's configuration came from.
    QLabel* source_label() const { return source_label_; }

    // Poll period and stall limit of the erase (tests shorten them).
    void set_write_options(const acquire::config_write_options& options) { write_options_ = options; }

    // For the status line: the meter whose configuration is shown ("Meter:
    // serial number ..., network address ..., port ..."), or that none is.
    QString meter_status_text() const;

    Tstirform* erase_window() const { return stir_; }

  signals:
    // Before a write: the user wants this meter's archive downloaded first
    // (the write is called off) ...
    void download_wanted();
    // ... or the held archive of this meter saved first (the write goes on
    // once the document says it is saved).
    void save_wanted();
    // The configuration shown now comes from another meter or moment.
    void source_changed();

  private:
    enum class operation { none, read, write, clock };
    // The load page's link (and RS-485 address, confirmed for `action`);
    // nothing when the user declined.
    std::optional<acquire::link_target> pick_target(const QString& action) const;
    // Puts pick_target's link into the session's target; false when declined.
    bool set_target(const QString& action);
    // The questions before a write: a configuration read from this meter in
    // this session, its archive downloaded and saved, the erase itself.
    bool write_confirmed(const acquire::link_target& t);
    // The meter's serial number when known: from an archive downloaded from
    // the same place, else the directory's for the RS-485 panel's address.
    std::int32_t known_serial(const meter_place& place) const;
    // The held archive is this meter's.
    bool holds_archive_of(const meter_place& place) const;
    void run(operation op, bool started, QPushButton* button);
    void poll_job();
    void finish(const acquire::job_report& r);

    tuning_page_controls c_;
    download_page& link_;
    Tstirform* stir_;
    operation op_ = operation::none; // the operation this page started and polls
    QPushButton* op_button_ = nullptr;
    QTimer* poll_timer_;
    QLabel* source_label_;
    acquire::link_target op_target_{};
    config_source source_;
    archive_document& doc_; // observed: where the held archive came from
    int doc_observer_ = -1;
    std::optional<meter_place> held_from_; // where the held archive was downloaded from
    acquire::config_write_options write_options_;
};

// The place of a link target (its port as mapped now).
meter_place place_of(const acquire::link_target& t);

} // namespace tavlar
