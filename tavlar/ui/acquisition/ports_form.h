// Ports window: the device each port COM1..COM6 opens, picked from the
// machine's serial devices (or typed), stored in "surelcom.ini" on "OK".
#pragma once

#include <QDialog>

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace tavlar {

class Tports_form : public QDialog {
    Q_OBJECT
  public:
    // devices_root is where /dev is looked for ("/" on the machine).
    explicit Tports_form(QWidget* parent = nullptr, std::string devices_root = "/");

    // Fills the lists from the machine and the fields from the current mapping.
    void refresh();
    // Stores every changed port; closes only when all were stored (a refused
    // path is named in an error box and its field gets the focus).
    void ok_buttonClick();

    QLabel* hint_label;
    std::array<QLabel*, 6> port_labels{};
    std::array<QComboBox*, 6> device_combos{};
    QPushButton* refresh_button;
    QPushButton* ok_button;
    QPushButton* cancel_button;

  private:
    std::string devices_root_;
    std::array<QString, 6> shown_{}; // what each field held after refresh
};

} // namespace tavlar
