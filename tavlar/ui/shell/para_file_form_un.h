// Environment parameters: archive folder, default file type, Excel report
// style, default reporting-period type and retries of a bad network frame;
// the ports window opens from here.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tavlar {

class tbevel;
class tenumcombo;
class tenumcomboinf;
struct viewer_settings;

class Tpar_envir_form : public QDialog {
    Q_OBJECT
  public:
    explicit Tpar_envir_form(QWidget* parent = nullptr);

    // Shows the window modally; mode 1 at the first start (closing stores the
    // values whatever button closed it), mode 0 from the menu (only "OK" stores).
    void show_environment_window(uint8_t mode);
    // Takes a folder picked by the user ("/" added); a folder that does not exist is refused with a box.
    void choose_folder(const QString& folder);

    // Values of the three lists.
    int default_file_type() const;
    int xls_report_style() const;
    int report_type_default() const;
    // The Excel style and the default period type from the settings; the
    // window's values for the environment group of the settings.
    void apply_settings(const viewer_settings& s);
    viewer_settings collect_settings() const;

    const QString& working_folder() const { return working_folder_; }
    uint8_t mode() const { return mode_; }

    // Handlers.
    void arc_folder_select_buttonClick();
    void explorer_buttonClick();
    void ok_buttonClick();
    // Opens the ports window.
    void ports_buttonClick();

    QLabel* arc_folder_label;
    QLineEdit* arc_folder_edit;
    QToolButton* arc_folder_select_button;
    QPushButton* explorer_button;
    QLabel* arc_default_filetype_label;
    tenumcombo* arc_default_filetype_combo;
    QLabel* arc_xls_report_style_label;
    tenumcombo* arc_xls_report_style_combo;
    QLabel* report_type_default_label;
    tenumcombo* report_type_default_combo;
    QLabel* frame_retries_label;
    QSpinBox* frame_retries_spin; // retries of a bad network frame, 0..99
    tbevel* Bevel1;
    QPushButton* ok_button;
    QPushButton* ports_button;
    QPushButton* cancel_button;

  public slots:
    void done(int result) override;

  private:
    void refresh_texts();
    QString working_folder_;
    uint8_t mode_ = 0;
    tenumcomboinf* filetype_binding_;
    tenumcomboinf* style_binding_;
    tenumcomboinf* report_type_binding_;
};

} // namespace tavlar
