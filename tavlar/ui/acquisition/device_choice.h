// The main window's device controls: the RS-485 device choice on the load page
// (by list or by hand) and the serial number, description and device list of
// the Parameters page. The main window keeps the controls; this class handles them.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavlar {

class Tdescrlist_form;

class tdevice_choice : public QObject {
    Q_OBJECT
  public:
    struct controls {
        // RS-485 panel of the load page.
        QPushButton* select_485_button;
        QPushButton* select_485_num;
        QLabel* sernum_485_label;
        QLineEdit* sernum_485_edit;
        QLabel* netnum_485_label;
        QLineEdit* netnum_485_edit;
        QLabel* descr_485_label;
        QLineEdit* descr_485_edit;
        // Parameters page.
        QLineEdit* serial_edit;
        QLineEdit* descr_prib_edit;
        QPushButton* descrlist_button;
    };
    // list_window gives the device list window (created after the main window);
    // description_saved runs after a new description was stored, so the views
    // that show it are rebuilt.
    tdevice_choice(controls c, std::function<Tdescrlist_form*()> list_window,
                   std::function<void()> description_saved, QObject* parent);

    // The serial number of the held archive's device (-1 unknown, or no archive).
    void set_held_serial(int32_t serial) { held_serial_ = serial; }
    // Serial field and description of the held archive's device.
    void device_identity_show();

    void select_485_buttonClick();
    void select_485_numClick();
    void descrlist_buttonClick();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void descr_prib_editExit();
    controls c_;
    int32_t held_serial_ = -1;
    std::function<Tdescrlist_form*()> list_window_;
    std::function<void()> description_saved_;
    QString remembered_descr_;
    bool asking_ = false; // the save question is open: its own focus change is not a leave
};

} // namespace tavlar
