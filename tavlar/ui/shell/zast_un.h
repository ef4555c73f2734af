// The splash window shown once during start-up.
#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace tavlar {

class Tzastavka_form : public QDialog {
    Q_OBJECT
  public:
    // tick_ms is the timer interval: the splash closes after 31 ticks (about
    // 3.1 s at the usual 100 ms); a key or a click on the picture ends it at the next tick.
    explicit Tzastavka_form(QWidget* parent = nullptr, int tick_ms = 100);

    // Shows the main window, then the splash modally until it closes.
    void show_over(QWidget* main_window);

    int counter() const { return counter_; }
    QLabel* Image1;
    QTimer* Timer1;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Timer1Timer();
    int counter_ = 0;
};

// The splash picture (drawn; 315 x 257).
QPixmap splash_picture();

} // namespace tavlar
