/*
 * Moves values between the stored settings and the running windows and shell state. Each reader
 * fetches the settings afresh, leaves early if there are none, and applies only the fields that
 * are present. Each writer fills a viewer_settings with its own group of values and passes it to a
 * common helper that reports failures in a box. At start-up the language and environment readers
 * run once the windows exist, and the geometry is restored after the main window's layout has been
 * applied.
 */
#include "shell_settings.h"

#include "mainun.h"
#include "ui/common/message_box.h"
#include "para_file_form_un.h"
#include "base/settings_store.h"
#include "ui/common/shell_state.h"
#include "base/strings.h"
#include "base/viewer_settings.h"
#include "ui/viewing/viewing_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavlar {
namespace {

QString from_std(const std::string& s) { return QString::fromStdString(s); }

// Stores values; a settings file that cannot be written is reported, not hidden.
void store(const viewer_settings& values) {
    // The exception stops here, so a failed write does not break off the caller, for example a
    // dialog that is closing.
    try {
        write_viewer_settings(values);
    } catch (const std::exception& e) {
        show_box(QString::fromStdString(e.what()), QStringLiteral("Error"), box_kind::error);
    }
}

} // namespace

void read_language_setting(Tmainform& form) {
    // Set before anything is read, so that missing settings or a missing "nastr_needed" still make
    // start() open the environment window in mode 1.
    shell().environment_setup_needed = true;
    const auto s = read_viewer_settings();
    if (!s)
        return;
    if (s->langid) {
        // Only 1 selects English; every other stored number gives Russian. With no stored number
        // the current language stays.
        set_langid(*s->langid == 1 ? lang_english : lang_russian);
        form.mark_language_item();
    }
    if (s->nastr_needed)
        shell().environment_setup_needed = *s->nastr_needed;
}

void read_environment_settings() {
    const auto s = read_viewer_settings();
    if (!s)
        return;
    // A folder that does not exist was already replaced by the documents folder
    // at main-window creation; taking it again would leave the views writing
    // into a folder that is not there.
    if (s->arcdir && QFileInfo(from_std(*s->arcdir)).isDir())
        shell().archive_folder = from_std(*s->arcdir);
    // The shell's number is one above the stored one, so a stored 0 becomes 1;
    // show_environment_window subtracts the one again.
    if (s->arcfile_default)
        shell().save_file_type = *s->arcfile_default + 1;
    if (Tpar_envir_form* envir = app_windows().par_envir_form)
        envir->apply_settings(*s);
    if (Tparam_form* params = app_windows().param_form)
        params->apply_settings(*s);
}

void load_window_settings(Tmainform& form) {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The home folder stands in when the system names no documents folder.
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    shell().documents_folder = with_slash(documents);
    const auto s = read_viewer_settings();
    if (!s) {
        // Without settings there is no "arcdir" to apply, so the archive folder becomes the
        // documents folder.
        form.set_archive_folder(shell().documents_folder);
        return;
    }
    form.apply_settings(*s);
    // Compared with an empty viewer_settings, so nothing is written when no default is missing.
    if (const viewer_settings defaults = missing_line_defaults(*s); defaults != viewer_settings{})
        store(defaults);
    if (s->dial_nabtype)
        shell().dial_nabtype = *s->dial_nabtype;
    if (s->modem_initstr)
        shell().modem_initstr = from_std(*s->modem_initstr);
}

void restore_window_geometry(Tmainform& form) {
    const auto s = read_viewer_settings();
    if (!s)
        return;
    form.apply_geometry(*s);
    if (Tparam_form* params = app_windows().param_form)
        params->apply_window_settings(*s);
}

// Gathers from three places: the main window, the parameters window if it exists, and the shell
// state for the two dialling values.
void save_window_settings(Tmainform& form) {
    viewer_settings s = form.collect_settings();
    if (const Tparam_form* params = app_windows().param_form)
        params->collect_window_settings(s);
    s.dial_nabtype = shell().dial_nabtype;
    s.modem_initstr = shell().modem_initstr.toStdString();
    store(s);
}

void write_environment_settings() {
    Tpar_envir_form* envir = app_windows().par_envir_form;
    if (!envir)
        return;
    viewer_settings s = envir->collect_settings();
    s.arcdir = shell().archive_folder.toStdString();
    // Clears the first-start mark, so the next read_language_setting turns
    // environment_setup_needed off and the window no longer opens by itself.
    s.nastr_needed = false;
    store(s);
}

void write_language_setting(uint8_t language) {
    viewer_settings s;
    s.langid = language;
    store(s);
}

QString recent_file_location() {
    const QString folder = shell().program_folder;
    // The file name is appended directly because start() stores program_folder with a closing
    // slash; an empty folder goes to the fallback.
    if (!folder.isEmpty() && QFileInfo(folder).isWritable())
        return folder + QStringLiteral("tavlexs.ini");
    const QString fallback = QString::fromStdString(settings::settings_folder().string());
    // Creates the settings folder with any missing parents, since the returned path is meant for a
    // file inside it.
    QDir().mkpath(fallback);
    return with_slash(fallback) + QStringLiteral("tavlexs.ini");
}

} // namespace tavlar
