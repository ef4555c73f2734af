/*
 * Takes three pictures in a row: the history window with no store named, the same window over a
 * filled store, and the main window once OK has read the history. The store file is filled and
 * closed first, and its path goes into the settings before the window is opened the second time.
 * Waiting is done by running events, with a time limit where a filled list or a closed window
 * tells that a read has ended.
 */
#include "history_shots.h"
#include "picture_file.h"

#include "base/settings_store.h"
#include "history_model.h"
#include "history_store.h"
#include "image_cuts.h"
#include "image_digest.h"
#include "image_slot.h"
#include "ui/shell/mainun.h"
#include "ui/history/history_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

using namespace tavlar;

void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Runs events until the condition holds (the window's reads run on threads).
bool settle_until(const std::function<bool()>& done) {
    // Gives up after 10 seconds, so a read that does not end fails the picture instead of hanging
    // the tool.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000)
            return false;
        QApplication::processEvents();
        QThread::msleep(10);
    }
    settle();
    return true;
}

void fill_store(history::history_store& store) {
    for (const std::vector<std::uint8_t>& image : surel::test::overlapping_downloads(4321)) {
        const std::uint8_t slot = surel::test::image_slot(image, 2, 1);
        const loaded_archive archive = load_archive(slot);
        history::import_source source;
        // The source holds the address of the local archive, so the archive has to live until the
        // import returns; the slot is freed only after that.
        source.archive = &archive;
        source.digest = history::sha256_hex(image);
        source.origin = "download.ss5";
        store.import_archive(source);
        s5_free_data(slot);
    }
}

} // namespace

bool take_history_shots(Tmainform& main, const QString& out, const QString& work, const char* suffix) {
    const std::string location = QDir(work).filePath(QStringLiteral("history.sqlite")).toStdString();
    {
        history::history_store store(location);
        // Both language runs share the work folder: the second finds the store filled and changes
        // only the description.
        if (store.meters().empty())
            fill_store(store);
        store.set_description(4321, std::string(suffix) == "en" ? "Boiler house 2, input 1" : "Котельная №2, ввод 1");
    }
    // The window without a store: it says so, OK waits for one.
    main.history_item->trigger();
    auto* form = main.findChild<thistory_form*>();
    if (!form)
        return false;
    // Cleared by hand, because the second language run may find the path that the first one left
    // in the settings.
    form->store_edit->clear();
    settle();
    if (!save_picture(form, out, "history-nostore", suffix))
        return false;
    form->reject();

    settings::reg_key::open(settings::hive::local_machine, settings::settings_key, true)
        ->write_string("history_db", location);

    main.history_item->trigger();
    if (!settle_until([form] { return form->serial_combo->count() > 0; }))
        return false;
    form->from_edit->setDateTime(QDateTime(QDate(2008, 11, 29), QTime(0, 0)));
    form->to_edit->setDateTime(QDateTime(QDate(2008, 12, 5), QTime(23, 0)));
    settle();
    if (!save_picture(form, out, "history", suffix))
        return false;
    form->ok_button->click();
    if (!settle_until([form] { return !form->isVisible(); }))
        return false;
    return save_picture(&main, out, "history-report", suffix);
}
