// Reading window of the archive carrier's list: a progress bar while the
// session reads the list; it cannot be closed meanwhile and closes itself
// when done.
#pragma once

#include "acquire/carrier_list.h"

#include <QDialog>

class QProgressBar;
class QTimer;

namespace tavlar {

class Tsyomread_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tsyomread_form(QWidget* parent = nullptr);

    // Shows the window (modal for the user, without an event loop of its own)
    // and reads the list on the viewer's session; list_read tells what was
    // read once the window has closed itself.
    void start_reading();

    QProgressBar* ProgressBar1;
    QTimer* Timer1;
    bool carrier_read_done = true; // the reading has ended: only then may the window close

  signals:
    void list_read(const carrier_list& list);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void Timer1Timer();
    bool reading_ = false; // this window started the session's list read
};

} // namespace tavlar
