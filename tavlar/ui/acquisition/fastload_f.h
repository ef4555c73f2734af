// The auto-load window: the only window of an unattended run. It shows the
// attempt, the progress and the port, speed, address and file in its status
// bar, runs the attempts with timers (never a frozen window) and closes itself.
#pragma once

#include "acquire/fastload_run.h"

#include <QDialog>

#include <array>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;

namespace tavlar {

class Tfastload_form : public QDialog {
    Q_OBJECT
  public:
    // The run starts as soon as the event loop runs.
    Tfastload_form(const autoload_settings& settings, autoload_target& target, QWidget* parent = nullptr);

    // True when an archive was downloaded and saved.
    bool succeeded() const { return run_.succeeded(); }
    // True once the run has ended and the window closed itself.
    bool finished() const { return run_.finished(); }
    // The archive file the run saved (empty until then).
    const std::string& file() const { return run_.file(); }

    QProgressBar* ProgressBar1;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 5> panels;
    QTimer* Timer1;

  signals:
    // The run has ended (the window is closing).
    void run_finished(bool succeeded);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void next_step();
    void show_view();
    void Timer1Timer();
    autoload_run run_;
    QTimer* step_timer_;
};

} // namespace tavlar
