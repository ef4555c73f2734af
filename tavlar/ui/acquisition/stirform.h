// The archive erase window: progress of the meter's erase while a new
// configuration is written, modal to the window it belongs to. It cannot be
// closed until the erase is over (its OK button shows), but the erase can be
// broken.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavlar {

class Tstirform : public QDialog {
    Q_OBJECT
  public:
    explicit Tstirform(QWidget* parent = nullptr);

    // Opened for a new erase: "Processed: ", bar at 0, OK hidden.
    void start_erase();
    // The meter's progress in percent.
    void show_progress(int percent);
    // Erase finished: "Erase is finished", bar 100, OK shown.
    void show_finished();
    // Closes the window whatever its state (the operation ended).
    void close_now();

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* ok_button;
    QPushButton* break_button;

  signals:
    // The user asked to break the erase.
    void break_requested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    bool closable() const;
    bool closing_ = false;
};

} // namespace tavlar
