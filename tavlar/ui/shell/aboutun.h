// The About window.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tavlar {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Copyright;
    QPushButton* OKButton;
};

// The program's icon, drawn (a gauge over the model name).
QPixmap program_icon(int size);

} // namespace tavlar
