// The installer's main window: install path, shortcut text, desktop check box,
// Install and Exit; it runs the installation steps and keeps the folders it
// created for a path that is given up.
#pragma once

#include "folders.h"
#include "install_steps.h"

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace installer {

class Tinit_path_form;

class Tmain_form : public QWidget {
    Q_OBJECT
  public:
    // source_folder: where the program files are (the installer's own folder);
    // folders: where the menu entry, the type and the desktop entry go;
    // default_path: the install path proposed.
    Tmain_form(QString source_folder, user_folders folders, std::filesystem::path default_path,
               QWidget* parent = nullptr);
    ~Tmain_form() override;

    // Algorithm of showing: the version question (false: the user said No,
    // nothing was created), the defaults, the install folder created at once.
    bool prepare();

    QLabel* des1_label;
    QLabel* des2_label;
    QLabel* ipath_label;
    QLineEdit* path_edit;
    QPushButton* sel_path;
    QLabel* shrtc_label;
    QLineEdit* shortcut_edit;
    QCheckBox* shortcut_place;
    QPushButton* inst_button;
    QPushButton* no_inst;
    Tinit_path_form* init_path_form;

    QString install_path() const { return install_path_; }
    int created_levels() const { return created_.count(); }
    bool finished() const { return finished_; }

    void path_editExit();
    void sel_pathClick();
    void inst_buttonClick();

  signals:
    // The window closed for good.
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // Algorithm 3 for a typed folder; true when it exists afterwards (and is remembered as created).
    bool check_folder(const QString& typed);
    void take_path(const QString& folder);
    void finish_and_close();

    QString source_folder_;
    user_folders folders_;
    std::filesystem::path default_path_;
    QString install_path_;
    QString shortcut_text_;
    created_folders created_;
    bool finished_ = false;
};

} // namespace installer
