// The language window: the installer's first question, in fixed English.
#pragma once

#include <QDialog>

#include <cstdint>

namespace tavlar {
class tradio_group;
}

namespace installer {

class Tlangform : public QDialog {
    Q_OBJECT
  public:
    explicit Tlangform(QWidget* parent = nullptr);
    // 0 Russian, 1 English: the item selected.
    uint8_t language() const;

    tavlar::tradio_group* RadioGroup1;
    QWidget* ok_button;
    QWidget* cancel_button;
};

} // namespace installer
