// The path chooser: a path field, the folders of the current folder and the
// mounted file systems ("disks").
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace installer {

class Tinit_path_form : public QDialog {
    Q_OBJECT
  public:
    // check_folder is algorithm 3's question and creation for a typed folder:
    // true when the folder exists afterwards.
    explicit Tinit_path_form(std::function<bool(const QString&)> check_folder, QWidget* parent = nullptr);

    // Presets the field and the lists to a folder.
    void preset(const QString& folder);
    // The folder chosen in the directory list (what "OK" takes).
    QString chosen_folder() const;

    QLabel* pathlab;
    QLineEdit* path_edit;
    QLabel* dirlab;
    QListWidget* DirectoryListBox1;
    QLabel* disklab;
    QComboBox* DriveComboBox1;
    QPushButton* ok_button;
    QPushButton* cansel_button;

    void path_editExit();
    void DriveComboBox1Change(int index);
    void DirectoryListBox1Change(QListWidgetItem* item);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_folder(const QString& folder);
    std::function<bool(const QString&)> check_folder_;
    QString folder_;
};

} // namespace installer
