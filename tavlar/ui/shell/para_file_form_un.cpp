/*
 * Shows a modal dialog for the archive folder and three default choices, and saves them when it
 * closes. Opening it copies the shell's archive folder into the window's own working folder, so
 * browsing changes nothing outside until the values are stored. The mode decides whether closing
 * stores: 1 stores on every way out, 0 stores only after OK, which raises the mode to 1. Storing
 * happens in one place, the override of done, which hands the folder to the main window and then
 * has the settings code collect the list values from this window.
 */
#include "para_file_form_un.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "mainun.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "shell_settings.h"
#include "ui/common/shell_state.h"
#include "ui/viewing/viewing_windows.h"
#include "base/viewer_settings.h"
#include "ui/common/vistodta.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace tavlar {

Tpar_envir_form::Tpar_envir_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("par_envir_form"));
    setWindowTitle(QStringLiteral("Параметры окружения"));
    resize(692, 194);
    arc_folder_label = place<QLabel>(this, "arc_folder_label", 8, 8);
    arc_folder_edit = place<QLineEdit>(this, "arc_folder_edit", 8, 24, 569, 21);
    // Typing is blocked, so a new folder can come in only through choose_folder, which checks that
    // it exists.
    arc_folder_edit->setReadOnly(true);
    arc_folder_edit->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
    arc_folder_select_button = place<QToolButton>(this, "arc_folder_select_button", 576, 24, 23, 22);
    arc_folder_select_button->setText(QStringLiteral("..."));
    explorer_button = place<QPushButton>(this, "explorer_button", 600, 22, 89, 25);
    arc_default_filetype_label = place<QLabel>(this, "arc_default_filetype_label", 8, 56);
    arc_default_filetype_combo = place<tenumcombo>(this, "arc_default_filetype_combo", 8, 72, 289, 21);
    arc_xls_report_style_label = place<QLabel>(this, "arc_xls_report_style_label", 328, 56);
    arc_xls_report_style_combo = place<tenumcombo>(this, "arc_xls_report_style_combo", 328, 72, 345, 21);
    report_type_default_label = place<QLabel>(this, "report_type_default_label", 8, 104);
    report_type_default_combo = place<tenumcombo>(this, "report_type_default_combo", 8, 120, 289, 21);
    Bevel1 = place<tbevel>(this, "Bevel1", 8, 144, 681, 2);
    ok_button = place<QPushButton>(this, "ok_button", 88, 160, 129, 25);
    ok_button->setText(QStringLiteral("OK"));
    ok_button->setDefault(true);
    cancel_button = place<QPushButton>(this, "cancel_button", 472, 160, 129, 25);

    filetype_binding_ = bind_enum_list(arc_default_filetype_combo, {1407, 1408}, 0, ok_button);
    style_binding_ = bind_enum_list(arc_xls_report_style_combo, {1411, 1412}, 0, ok_button);
    report_type_binding_ = bind_enum_list(report_type_default_combo, {1413, 1414, 1415}, 0, ok_button);
    // The lambda holds this window's pointer, so it must not run once the window is gone; the
    // application's destructor clears the updater list before it deletes the windows.
    register_window_refresh(this, [this] { refresh_texts(); });
    refresh_texts(); // design texts, in the language at creation

    connect(arc_folder_select_button, &QToolButton::clicked, this, &Tpar_envir_form::arc_folder_select_buttonClick);
    connect(explorer_button, &QPushButton::clicked, this, &Tpar_envir_form::explorer_buttonClick);
    connect(ok_button, &QPushButton::clicked, this, &Tpar_envir_form::ok_buttonClick);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void Tpar_envir_form::refresh_texts() {
    set_caption(this, qtext(1400));
    set_caption(cancel_button, qtext(1401));
    set_caption(arc_folder_label, qtext(1402));
    set_caption(arc_default_filetype_label, qtext(1406));
    set_caption(arc_xls_report_style_label, qtext(1410));
    set_caption(report_type_default_label, qtext(1416));
    set_caption(explorer_button, qtext(1409));
}

int Tpar_envir_form::default_file_type() const { return filetype_binding_->get_value(); }
int Tpar_envir_form::xls_report_style() const { return style_binding_->get_value(); }
int Tpar_envir_form::report_type_default() const { return report_type_binding_->get_value(); }

// Takes over only the values that are present, so a missing one leaves its list as it was. The
// default file type is not taken here: read_environment_settings puts it into the shell state, and
// show_environment_window sets the list from there.
void Tpar_envir_form::apply_settings(const viewer_settings& s) {
    if (s.xls_report_style)
        style_binding_->set_value(*s.xls_report_style);
    if (s.report_type_default)
        report_type_binding_->set_value(*s.report_type_default);
}

// Fills only the three list values. The folder and the "nastr_needed" mark stay unset here and are
// added by write_environment_settings.
viewer_settings Tpar_envir_form::collect_settings() const {
    viewer_settings s;
    s.arcfile_default = default_file_type();
    s.xls_report_style = xls_report_style();
    s.report_type_default = report_type_default();
    return s;
}

void Tpar_envir_form::show_environment_window(uint8_t mode) {
    mode_ = mode;
    working_folder_ = shell().archive_folder;
    arc_folder_edit->setText(working_folder_);
    // The shell counts file types one higher than the list does: a stored arcfile_default of 1
    // becomes save_file_type 2 at reading and selects list value 1 again here.
    filetype_binding_->set_value(shell().save_file_type - 1);
    // The period type now chosen in the parameters window replaces the one loaded from the
    // settings; without that window the list keeps its value.
    if (Tparam_form* params = app_windows().param_form)
        report_type_binding_->set_value(params->report_type());
    exec();
}

void Tpar_envir_form::arc_folder_select_buttonClick() {
    QFileDialog dialog(this, qtext(1403));
    dialog.setObjectName(QStringLiteral("folder_dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // The check for an empty selection protects first(), which needs at least one element.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        choose_folder(dialog.selectedFiles().first());
}

void Tpar_envir_form::choose_folder(const QString& folder) {
    // The path is kept with a closing slash: "/data/arc" becomes "/data/arc/", while "/data/arc/"
    // stays as it is.
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (QFileInfo(path).isDir())
        working_folder_ = path;
    else
        show_box(qtext(1404) + path, QStringLiteral("Error"), box_kind::error);
    // Runs after a refusal too, so the field then shows the folder that was kept.
    arc_folder_edit->setText(working_folder_);
}

void Tpar_envir_form::explorer_buttonClick() {
    // Opens the folder picked in this window, even if it has not been stored yet.
    QDesktopServices::openUrl(QUrl::fromLocalFile(working_folder_));
}

void Tpar_envir_form::ok_buttonClick() {
    if (mode_ == 0)
        show_box(qtext(1405), windowTitle(), box_kind::information); // a notice, nothing failed
    // Must come before accept(), which calls done(): there only mode 1 stores the values, so
    // without this line OK from the menu would save nothing.
    mode_ = 1;
    accept();
}

// Both accept() and reject() end here, which is how Cancel or closing the window at the first
// start still stores the values, while Cancel from the menu finds mode 0 and stores nothing.
void Tpar_envir_form::done(int result) {
    if (mode_ == 1) {
        // The main window gets the folder before the settings are written, because
        // write_environment_settings takes "arcdir" from the shell state and not from this window.
        if (Tmainform* main = app_windows().mainform)
            main->set_archive_folder(working_folder_);
        write_environment_settings();
    }
    QDialog::done(result);
}

} // namespace tavlar
