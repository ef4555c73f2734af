/*
 * Runs a folder chooser whose path field, folder list and drive list are kept in step around
 * folder_, the folder now shown. Moves to another folder go through show_folder, which sets
 * folder_, refills the list and selects the matching drive but leaves the path field to its
 * callers. A typed path is taken up only when the field loses focus and check_folder_ accepts it.
 */
#include "inipath.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "strings.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>

namespace installer {

using tavlar::place;

Tinit_path_form::Tinit_path_form(std::function<bool(const QString&)> check_folder, QWidget* parent)
    : QDialog(parent), check_folder_(std::move(check_folder)) {
    setObjectName(QStringLiteral("init_path_form"));
    setFixedSize(306, 286);
    pathlab = place<QLabel>(this, "pathlab", 8, 8);
    path_edit = place<QLineEdit>(this, "path_edit", 8, 26, 290, 24);
    dirlab = place<QLabel>(this, "dirlab", 8, 56);
    DirectoryListBox1 = place<QListWidget>(this, "DirectoryListBox1", 8, 74, 290, 128);
    disklab = place<QLabel>(this, "disklab", 8, 208);
    DriveComboBox1 = place<QComboBox>(this, "DriveComboBox1", 8, 226, 290, 24);
    ok_button = place<QPushButton>(this, "ok_button", 128, 256, 80, 26);
    ok_button->setText(QStringLiteral("OK"));
    cansel_button = place<QPushButton>(this, "cansel_button", 218, 256, 80, 26);
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid())
            DriveComboBox1->addItem(volume.rootPath());

    tavlar::register_caption(this, t_chooser_caption);
    tavlar::register_caption(pathlab, t_chooser_path);
    tavlar::register_caption(dirlab, t_chooser_dirs);
    tavlar::register_caption(disklab, t_chooser_disks);
    tavlar::register_caption(cansel_button, t_chooser_cancel);

    path_edit->installEventFilter(this);
    // Moving the focus away raises FocusOut on path_edit, so Enter leads to the same check as
    // leaving the field.
    connect(path_edit, &QLineEdit::returnPressed, ok_button, [this] { ok_button->setFocus(); });
    // activated fires for the user's choice only, so the setCurrentIndex call in show_folder does
    // not come back here.
    connect(DriveComboBox1, &QComboBox::activated, this, &Tinit_path_form::DriveComboBox1Change);
    connect(DirectoryListBox1, &QListWidget::itemClicked, this, &Tinit_path_form::DirectoryListBox1Change);
    // The path is copied out of the item first, because show_folder clears the list and thereby
    // deletes the item.
    connect(DirectoryListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { show_folder(item->data(Qt::UserRole).toString()); });
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cansel_button, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tinit_path_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == path_edit && event->type() == QEvent::FocusOut)
        path_editExit();
    // The event is passed on, so the field still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

// The field gets the folder as given, while folder_ holds the cleaned form.
void Tinit_path_form::preset(const QString& folder) {
    show_folder(folder);
    path_edit->setText(folder);
}

void Tinit_path_form::show_folder(const QString& folder) {
    // Cleaning turns /opt//surel/ into /opt/surel; path_editExit compares against this form.
    folder_ = QDir::cleanPath(folder);
    DirectoryListBox1->clear();
    const QDir dir(folder_);
    auto add = [this](const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(text, DirectoryListBox1);
        item->setData(Qt::UserRole, path);
    };
    // Each row shows a short text but carries its full path in UserRole. Row 0 is the folder
    // itself, and for /opt/surel the ".." row carries /opt.
    add(folder_, folder_);
    if (!dir.isRoot())
        add(QStringLiteral(".."), QFileInfo(folder_).path());
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(sub.fileName(), sub.absoluteFilePath());
    DirectoryListBox1->setCurrentRow(0);
    // The drive list follows: the deepest mounted file system holding the folder.
    const QString root = QStorageInfo(folder_).rootPath();
    // The drive list is filled once, in the constructor; a root not found in it leaves the
    // selection as it was.
    const int at = DriveComboBox1->findText(root);
    if (at >= 0)
        DriveComboBox1->setCurrentIndex(at);
}

// Right after show_folder this is folder_ itself, as row 0 is current; a selected subfolder counts
// without being entered.
QString Tinit_path_form::chosen_folder() const {
    const QListWidgetItem* item = DirectoryListBox1->currentItem();
    return item ? item->data(Qt::UserRole).toString() : folder_;
}

void Tinit_path_form::DriveComboBox1Change(int index) {
    const QString root = DriveComboBox1->itemText(index);
    // On refusal folder_, the folder list and the path field keep their values.
    if (!QFileInfo(root).isReadable() || !QDir(root).exists()) {
        tavlar::show_box(tavlar::qtext(t_no_disk_access), QStringLiteral("ERROR"), tavlar::box_kind::error);
        return;
    }
    show_folder(root);
    path_edit->setText(folder_);
}

// A single click only fills in the path; folder_ changes on a double click.
void Tinit_path_form::DirectoryListBox1Change(QListWidgetItem* item) {
    if (item)
        path_edit->setText(item->data(Qt::UserRole).toString());
}

void Tinit_path_form::path_editExit() {
    const QString typed = path_edit->text();
    // An unchanged path, even one written with a trailing slash, needs no new check, and an empty
    // field is left empty.
    if (typed.isEmpty() || QDir::cleanPath(typed) == folder_)
        return;
    // Without a check_folder_ function a typed path is refused, and the field goes back to
    // folder_.
    if (check_folder_ && check_folder_(typed))
        show_folder(typed);
    else
        path_edit->setText(folder_);
}

} // namespace installer
