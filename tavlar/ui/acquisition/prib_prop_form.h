// Device properties window of the device directory: description, network
// address with the port of its line, and telephone of one device, written to the directory on "OK".
#pragma once

#include "acquire/pribdb.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavlar {

class Tprib_prop_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tprib_prop_form(QWidget* parent = nullptr);

    // Puts a device into the fields (before showing the window).
    void set_device(const directory::device_record& record);
    // The device as the fields now say.
    directory::device_record device() const;

    // Checks the address against the whole directory and writes the device;
    // the window closes only when it was written.
    void ok_buttonClick();

    QLabel* sernum_label;
    QLineEdit* sernum_edit;
    QLabel* descr_label;
    QLineEdit* descr_edit;
    QCheckBox* net_check;
    QGroupBox* net_group;
    QLabel* netnum_label;
    QSpinBox* netnum_spin;
    QLabel* port_label;
    QComboBox* port_combo; // item 0 "any", then COM1..COM6
    QCheckBox* modem_check;
    QGroupBox* modem_group;
    QLabel* phone_label;
    QLineEdit* phone_edit;
    QPushButton* ok_button;
    QPushButton* cancel_button;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_groups();
    void phone_edited(const QString& text);
};

} // namespace tavlar
