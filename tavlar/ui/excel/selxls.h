// Choice of the archives that go into a standard Excel report.
#pragma once

#include <QDialog>

class QCheckBox;
class QFrame;
class QPushButton;

namespace tavlar {

class Tselxls_frm : public QDialog {
    Q_OBJECT
  public:
    explicit Tselxls_frm(QWidget* parent = nullptr);
    // Set by "OK"; the caller clears it before showing the window.
    bool selected = false;

    QFrame* Bevel1;
    QCheckBox* minarc_xls_save_box;
    QCheckBox* hourarc_xls_save_box;
    QCheckBox* sutkiarc_xls_save_box;
    QCheckBox* nestarc_xls_save_box;
    QPushButton* ok_button;
    QPushButton* cancel_button;
};

} // namespace tavlar
