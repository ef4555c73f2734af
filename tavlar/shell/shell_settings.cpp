/*
 * Moves the viewer's settings between one stored key and the places that use them: the shell
 * state, the main window's controls and the environment windows. Each function opens the key for
 * itself. When it does not open, the writers do nothing and the readers keep what is in force,
 * apart from load_window_settings, which then falls back to the documents folder. Values are read
 * one by one, so an absent one does not stop the others. Writing goes through guarded_write, which
 * turns an exception into a message box.
 */
#include "shell_settings.h"

#include "mainun.h"
#include "base/message_box.h"
#include "para_file_form_un.h"
#include "base/settings_store.h"
#include "base/shell_state.h"
#include "base/strings.h"
#include "viewing/viewing_windows.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>

namespace tavlar {
namespace {

using settings::hive;
using settings::reg_key;

// The hive and key name are fixed here alone, so readers and writers cannot drift apart. An empty
// result means the key could not be opened, and callers must test it before use.
std::optional<reg_key> open_settings_key() {
    return reg_key::open(hive::local_machine, settings::settings_key);
}

QString from_std(const std::string& s) { return QString::fromStdString(s); }

// Runs a write; a settings file that cannot be written is reported, not hidden.
template <class F>
void guarded_write(F&& write) {
    try {
        write();
    } catch (const std::exception& e) {
        show_box(QString::fromStdString(e.what()), QStringLiteral("Error"), box_kind::error);
    }
}

} // namespace

void read_language_setting(Tmainform& form) {
    // Set before the key is tried, so that a missing key or a missing nastr_needed leaves the
    // setup marked as needed. Only a stored 0 clears it.
    shell().environment_setup_needed = true;
    auto key = open_settings_key();
    if (!key)
        return;
    // Only 1 selects English; any other stored number gives Russian. Without a stored number
    // neither the language nor the menu mark is touched.
    if (auto id = key->read_integer("langid")) {
        set_langid(*id == 1 ? lang_english : lang_russian);
        form.mark_language_item();
    }
    if (auto needed = key->read_integer("nastr_needed"))
        shell().environment_setup_needed = *needed != 0;
}

void read_environment_settings() {
    auto key = open_settings_key();
    if (!key)
        return;
    // A folder that does not exist was already replaced by the documents folder
    // at main-window creation; taking it again would leave the views writing
    // into a folder that is not there.
    if (auto dir = key->read_string("arcdir"); dir && QFileInfo(from_std(*dir)).isDir())
        shell().archive_folder = from_std(*dir);
    // The stored number is one less than save_file_type: a stored 0 becomes 1, a stored 2 becomes
    // 3. write_environment_settings stores the window's number without this shift.
    if (auto type = key->read_integer("arcfile_default"))
        shell().save_file_type = *type + 1;
    Tpar_envir_form* envir = app_windows().par_envir_form;
    if (auto style = key->read_integer("xls_report_style"); style && envir)
        envir->set_xls_report_style(*style);
    // Two windows hold this choice, and either may not exist yet. The parameter window is set only
    // when its type differs, so an equal value causes no call.
    if (auto type = key->read_integer("report_type_default")) {
        if (envir)
            envir->set_report_type_default(*type);
        if (Tparam_form* params = app_windows().param_form; params && params->report_type() != *type)
            params->set_report_type(*type);
    }
}

void load_window_settings(Tmainform& form) {
    // The home folder stands in when the platform reports no documents folder. The result goes to
    // the shell first because the branch without a key uses it as the archive folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    shell().documents_folder = with_slash(documents);
    auto key = open_settings_key();
    if (!key) {
        form.set_archive_folder(shell().documents_folder);
        return;
    }
    if (auto dir = key->read_string("arcdir"))
        form.set_archive_folder(from_std(*dir));
    // When no speed is stored, the default goes into the key at once and the combo box keeps its
    // present text. The port below follows the same pattern.
    if (auto speed = key->read_string("speed"))
        form.speed_combo->setEditText(from_std(*speed));
    else
        guarded_write([&] { key->write_string("speed", "9600"); });
    if (auto port = key->read_string("comport"))
        form.port_combo->setEditText(from_std(*port));
    else
        guarded_write([&] { key->write_string("comport", "COM2"); });
    if (auto dial = key->read_string("dial_nabtype")) {
        int value = 0;
        // The number is kept as text and must fill the whole string and fit a byte. "12x" stops
        // before its end, "300" and "-1" are out of range, and an empty text fails to parse; each
        // leaves dial_nabtype as it was.
        auto [end, ec] = std::from_chars(dial->data(), dial->data() + dial->size(), value);
        if (ec == std::errc() && end == dial->data() + dial->size() && value >= 0 && value <= 255)
            shell().dial_nabtype = uint8_t(value);
    }
    if (auto init = key->read_string("modem_initstr"))
        shell().modem_initstr = from_std(*init);
}

void restore_window_geometry(Tmainform& form) {
    auto key = open_settings_key();
    if (!key)
        return;
    // The geometry is binary, so it is kept as base64 text in a string value. Qt refuses bytes it
    // does not recognise, and the window then keeps its placement.
    if (auto geometry = key->read_string("window_geometry"))
        form.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
}

void save_window_settings(Tmainform& form) {
    auto key = open_settings_key();
    if (!key)
        return;
    // One guard covers all five writes: the first that throws skips the rest and shows a single
    // box, while values already written stay.
    guarded_write([&] {
        key->write_string("speed", form.speed_combo->currentText().toStdString());
        key->write_string("comport", form.port_combo->currentText().toStdString());
        key->write_string("dial_nabtype", std::to_string(shell().dial_nabtype));
        key->write_string("modem_initstr", shell().modem_initstr.toStdString());
        key->write_string("window_geometry", form.saveGeometry().toBase64().toStdString());
    });
}

void write_environment_settings() {
    auto key = open_settings_key();
    Tpar_envir_form* envir = app_windows().par_envir_form;
    // Most of the values come from the environment window, so without it nothing is stored, not
    // even the archive folder.
    if (!key || !envir)
        return;
    guarded_write([&] {
        key->write_string("arcdir", shell().archive_folder.toStdString());
        key->write_integer("arcfile_default", envir->default_file_type());
        key->write_integer("xls_report_style", envir->xls_report_style());
        key->write_integer("report_type_default", envir->report_type_default());
        // Written last: if an earlier write throws, the flag is not cleared and a setup still
        // marked as needed is asked for again.
        key->write_integer("nastr_needed", 0);
    });
}

void write_language_setting(uint8_t language) {
    if (auto key = open_settings_key())
        guarded_write([&] { key->write_integer("langid", language); });
}

QString recent_file_location() {
    const QString folder = shell().program_folder;
    // The file name is appended directly, so program_folder must already end with a separator. The
    // fallback gets its separator from with_slash, and its folder is created first if absent.
    if (!folder.isEmpty() && QFileInfo(folder).isWritable())
        return folder + QStringLiteral("tavlexs.ini");
    const QString fallback = QString::fromStdString(settings::settings_folder().string());
    QDir().mkpath(fallback);
    return with_slash(fallback) + QStringLiteral("tavlexs.ini");
}

} // namespace tavlar
