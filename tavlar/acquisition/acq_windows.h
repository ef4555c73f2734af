// Windows of the acquisition created at start-up. They carry their captions and
// language updaters; their controls and handlers are added with their features.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavlar {

// Archive erase progress window.
class Tstirform : public QDialog {
    Q_OBJECT
  public:
    explicit Tstirform(QWidget* parent = nullptr);
};

// Progress window of reading the carrier's list of archives.
class Tsyomread_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tsyomread_form(QWidget* parent = nullptr);
    QProgressBar* ProgressBar1;
    QTimer* Timer1;
};

// Confirmation window of clearing the carrier (caption "Warning", not translated).
class Tsyom_format_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tsyom_format_form(QWidget* parent = nullptr);
    QLabel* Label1;
    QPushButton* yes_but;
    QPushButton* no_but;
    bool clear_confirmed = false;
};

} // namespace tavlar
