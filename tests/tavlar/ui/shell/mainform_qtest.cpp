// The main window: settings at start and close, caption, closing question,
// recent files, per-device folder, relayout, help, About, port and speed lists.
#include "archive_fixture.h"
#include "gui_support.h"

#include "ui/acquisition/acq_state.h"
#include "ui/shell/aboutun.h"
#include "ui/shell/help_form.h"
#include "ui/shell/mainun.h"
#include "ui/common/shell_state.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextBrowser>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace tavlar;

namespace {

// Gives what a user would see in the menu, from top to bottom. Hidden actions are left out and a
// separator becomes "-", so the position of a group can be checked along with its items.
QStringList menu_texts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

// The tests share no state through the settings: each has its own sandbox, declared before the
// program so that it is set up first and removed last. Where values stored at close are checked,
// the program sits in an inner block and is gone before they are read.
class MainformTest : public QObject {
    Q_OBJECT
  private slots:
    void missing_speed_and_port_are_written_at_once() {
        test::sandbox box;
        // install stores neither "speed" nor "comport", which is the case tested here.
        box.install();
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            // Read while the program runs, so the default was stored at start and not at close.
            QCOMPARE(box.key()->read_string("speed"), "9600");
            QCOMPARE(box.key()->read_string("comport"), "COM2");
            QCOMPARE(main->speed_combo->currentText(), QStringLiteral("9600"));
            // The stored default and the port in force differ on a first start: the key says COM2,
            // while port_index is 0 and the list shows COM1. Closing then stores the port in
            // force.
            QCOMPARE(main->port_combo->currentText(), QStringLiteral("COM1"));
            QCOMPARE(viewer_session().target().port_index, uint8_t(0));
            // close returns true without a question because no archive is loaded; a question here
            // would find no script to answer it.
            QVERIFY(main->close());
        }
        // The port of port_index goes back at close, with the modem values unchanged.
        QCOMPARE(box.key()->read_string("comport"), "COM1");
        QCOMPARE(box.key()->read_string("dial_nabtype"), "0");
        QCOMPARE(box.key()->read_string("modem_initstr"), "AT&FL1E0V0&D2X4Q0S0=3S7=120S10=90S6=2");
    }

    void stored_values_come_back() {
        test::sandbox box;
        auto key = box.install();
        key.write_string("speed", "57600");
        key.write_string("comport", "COM4");
        key.write_string("dial_nabtype", "1");
        key.write_string("modem_initstr", "ATZ");
        // The folder is made first, so the stored path is usable as it stands and the fallback to
        // the documents folder plays no part.
        QDir().mkpath(box.home() + QStringLiteral("/arc"));
        key.write_string("arcdir", (box.home() + QStringLiteral("/arc/")).toStdString());
        key.write_integer("arcfile_default", 1);
        key.write_integer("report_type_default", 2);
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            // The index and the speed key are two numberings of one speed: 57600 has index 7, and
            // speed_key turns that 7 into 2.
            QCOMPARE(viewer_session().target().speed_index, uint8_t(7));
            QCOMPARE(acquire::speed_key(viewer_session().target().speed_index), 2);
            // The index counts from 0, so COM4 gives 3.
            QCOMPARE(viewer_session().target().port_index, uint8_t(3));
            QCOMPARE(shell().archive_folder, box.home() + QStringLiteral("/arc/"));
            QCOMPARE(main->Openarc1_dlg->directory().absolutePath(), box.home() + QStringLiteral("/arc"));
            // The stored type counts from 0 and the type in force from 1, so "arcfile_default" 1
            // becomes 2.
            QCOMPARE(shell().save_file_type, 2);
            QCOMPARE(shell().dial_nabtype, uint8_t(1));
            QVERIFY(main->close());
        }
        // Closing writes these values again; the indexes must turn back into the same texts they
        // were read from.
        QCOMPARE(box.key()->read_string("speed"), "57600");
        QCOMPARE(box.key()->read_string("comport"), "COM4");
        QCOMPARE(box.key()->read_string("dial_nabtype"), "1");
        QCOMPARE(box.key()->read_string("modem_initstr"), "ATZ");
    }

    void without_installation_nothing_is_written() {
        // install is not called, so the settings key does not exist when the program starts.
        test::sandbox box;
        test::modal_script script;
        // Queued before the start, because the window opens during it. Another window makes the
        // first half false and the step goes on waiting; the right one is closed, and close's own
        // result ends the step.
        script.then([](QWidget* w) { return w->objectName() == QStringLiteral("par_envir_form") && w->close(); });
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            QVERIFY(script.done()); // the key is missing: the environment window opens
            // Not installed: the archive folder is the documents folder.
            QCOMPARE(shell().archive_folder, box.documents());
            // With a key present this click stores "langid" and the close below stores the port.
            // Both are done here to show that neither creates the key.
            app_windows().mainform->englang_item->trigger();
            QVERIFY(app_windows().mainform->close());
        }
        QVERIFY(!QFile::exists(QString::fromStdString(settings::hive_file(settings::hive::local_machine).string())));
        // key() opens without asking for creation, so it comes back empty when there is nothing to
        // open.
        QVERIFY(!box.key());
    }

    void archive_folder_falls_back_to_documents() {
        test::sandbox box;
        auto key = box.install();
        // Folders cannot be made under /proc, whatever rights the test runs with, so creating this
        // path has to fail.
        key.write_string("arcdir", "/proc/no/such/folder/");
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // A configured folder that cannot be made leaves the documents folder in force,
        // also when the setting is read again after the instance check.
        QCOMPARE(shell().documents_folder, box.documents());
        QCOMPARE(shell().archive_folder, box.documents());
        // "arcdir" read again after the instance check is taken unchanged.
        main->set_archive_folder(box.home() + QStringLiteral("/made"));
        // set_archive_folder makes a missing folder itself; nothing in the test creates "made".
        QVERIFY(QDir(box.home() + QStringLiteral("/made")).exists());
        QCOMPARE(main->Savgr_dialog->directory().absolutePath(), box.home() + QStringLiteral("/made"));
    }

    void caption_shortens_the_file_name_to_the_width() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        const QString base = QStringLiteral("Архив стационарного расходомера \"СУРЕЛ-5\"");
        // Without a file name the width plays no part and the plain caption comes back.
        QCOMPARE(main->caption_for(QString(), 600), base);
        // The width leaves ample room, so the name is not cut; the extension that the given name
        // lacks is added.
        QCOMPARE(main->caption_for(QStringLiteral("/Arc/Device12"), 3000),
                 base + QStringLiteral(":   /Arc/Device12.ss5")); // the case stays: paths are case-sensitive
        const QString narrow = main->caption_for(QStringLiteral("/arc/05_03_08.SS5"), 100);
        // At 100 pixels even the base caption does not fit, yet the name is not dropped: "..." and
        // its last two characters stay, in the case they were given.
        QCOMPARE(narrow, base + QStringLiteral(":   ...S5"));
        // In between the name loses characters from its front until it fits.
        const QString middle = main->caption_for(QStringLiteral("/home/user/archives/1234/05_03_08.ss5"), 700);
        // How many characters fit depends on the font, so just the start and the end of the result
        // are checked.
        QVERIFY2(middle.startsWith(base + QStringLiteral(":   ...")), qPrintable(middle));
        QVERIFY(middle.endsWith(QStringLiteral("05_03_08.ss5")));
        // The caption names the document's file.
        const QString file = test::generated_archive(box.home() + QStringLiteral("/X.ss5"), 1);
        main->open_archive_file(file);
        // The window's own width goes in, so the title must be the same shortened text that
        // caption_for gives for it.
        QCOMPARE(main->windowTitle(), main->caption_for(file, main->width()));
        QVERIFY(main->windowTitle().endsWith(QStringLiteral("/X.ss5")));
    }

    void closing_asks_until_saved_or_refused() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        s5sim::gen_options o;
        o.memory_code = 1;
        // An archive taken over this way has no file yet, and that is what makes the window ask at
        // close.
        main->take_downloaded_slot(surel::test::image_slot(s5sim::render(s5sim::make_model(o)), 1, 1));

        test::modal_script cancel;
        cancel.press(QMessageBox::Cancel);
        // "Cancel" refuses the close event, so close returns false and the window stays open.
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());

        // Yes opens the save dialog; cancelling it brings the question back.
        test::modal_script script;
        // Three windows in a row: the question, the save dialog, and the question again. The
        // earlier script still polls, but it has no steps left and leaves these windows alone.
        script.press(QMessageBox::Yes).reject().press(QMessageBox::No);
        // The whole exchange runs inside this one call, which returns true after the final "No".
        QVERIFY(main->close());
        QVERIFY(script.done());
        QCOMPARE(script.seen()[0].text, QStringLiteral("Сохранить архив перед завершением работы?"));
        QCOMPARE(script.seen()[0].title, QStringLiteral("Архив не сохранен"));
        QCOMPARE(script.seen()[1].object_name, QStringLiteral("savearc_dlg"));
        QCOMPARE(script.seen()[2].title, QStringLiteral("Архив не сохранен"));
    }

    void save_without_archive_says_there_is_nothing() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        test::modal_script script;
        // The step has to be queued before the trigger, since the box holds up the call until it
        // is answered.
        script.press(QMessageBox::Ok);
        app_windows().mainform->saveas_item->trigger();
        QCOMPARE(script.seen().at(0).text, QStringLiteral("Нечего сохранять"));
        QCOMPARE(script.seen().at(0).title, QStringLiteral("Архив не загружен"));
    }

    void save_dialog_proposes_the_date_and_the_default_type() {
        test::sandbox box;
        // Stored before the program is built, because the save type is read from the key at start.
        box.install().write_integer("arcfile_default", 1);
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->open_archive_file(test::generated_archive(box.home() + QStringLiteral("/a.ss5"), 1));
        QString proposed, filter;
        test::modal_script script;
        script.then([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d)
                return false;
            // The name is read from the dialog's own input field, found by its object name,
            // because the proposed file need not exist. The dialog is then rejected, so nothing is
            // saved.
            proposed = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            filter = d->selectedNameFilter();
            d->reject();
            return true;
        });
        main->speedsaveas->click();
        QVERIFY(script.done());
        // The proposal is today's date without an extension: 5 March 2008 would give "05_03_08".
        QCOMPARE(proposed, QDate::currentDate().toString(QStringLiteral("dd_MM_yy")));
        // The stored type counts from 0, so 1 picks the second filter, the one for .xls files.
        QCOMPARE(filter, QStringLiteral("Файл Microsoft Excel (*.xls)"));
    }

    void recent_files_fill_the_file_menu() {
        test::sandbox box;
        box.install();
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            // A first start makes the file and adds no items and no separator.
            QCOMPARE(menu_texts(main->file_item),
                     QStringList({"&Открыть", "&Сохранить как ...", "&История прибора", "&Параметры", "-", "&Выход"}));
            // The list is kept in the program's folder and not in the settings key.
            QFile ini(box.program() + QStringLiteral("tavlexs.ini"));
            QVERIFY(ini.open(QIODevice::ReadOnly));
            // Four places are written at once, and "---" marks an empty one; an empty place gives
            // no menu item.
            QCOMPARE(ini.readAll(), QByteArray("[The recent files]\n---\n---\n---\n---\n"));
            main->add_recent_file(QStringLiteral("/a.ss5"));
            main->add_recent_file(QStringLiteral("/b.ss5"));
            main->add_recent_file(QStringLiteral("/c.ss5"));
            // The newest file stands first and gets number 1. The group comes with a separator of
            // its own, so "Выход" stays set apart at the end.
            QCOMPARE(menu_texts(main->file_item),
                     QStringList({"&Открыть", "&Сохранить как ...", "&История прибора", "&Параметры", "-", "&1 /c.ss5",
                                  "&2 /b.ss5", "&3 /a.ss5", "-", "&Выход"}));
            main->add_recent_file(QStringLiteral("/b.ss5"));
            // Adding a file that is already listed moves it to the top without a second entry: c,
            // b, a becomes b, c, a. Positions 0 to 3 are the fixed items and 4 is the separator,
            // so the files start at 5.
            QCOMPARE(menu_texts(main->file_item).mid(5, 3), QStringList({"&1 /b.ss5", "&2 /c.ss5", "&3 /a.ss5"}));
            QVERIFY(main->close());
        }
        // The first program is gone by now, which matters because both use the same lock folder;
        // the order of the files can come only from what it left on disk.
        tavlar_application again(box.options());
        QVERIFY(again.start());
        Tmainform* main = app_windows().mainform;
        QCOMPARE(menu_texts(main->file_item).mid(4, 5),
                 QStringList({"-", "&1 /b.ss5", "&2 /c.ss5", "&3 /a.ss5", "-"}));
        // An item opens its file; a file that is gone gets the library's box and leaves the list.
        test::modal_script script;
        script.press(QMessageBox::Ok);
        // Index 1 is the second item, /c.ss5, which was never created on disk.
        main->recent_items[1]->trigger();
        QVERIFY(script.done());
        // The rest closes up and is numbered anew: /a.ss5 goes from 3 to 2.
        QCOMPARE(menu_texts(main->file_item).mid(4, 4), QStringList({"-", "&1 /b.ss5", "&2 /a.ss5", "-"}));
    }

    // Alt+letter reaches every menu and item; no two share a letter in one menu.
    void menus_have_distinct_mnemonics_in_both_languages() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // Gives the file menu a numbered item, so that its digit is checked against the letters
        // too.
        main->add_recent_file(QStringLiteral("/a.ss5"));
        // Russian comes last, so the program ends in the language it started with and the title
        // check below can expect "&Файл".
        for (QAction* language : {main->englang_item, main->ruslang_item}) {
            language->trigger();
            // Starts with one empty list, which stands for the menu bar itself; one more is added
            // for each menu under it.
            std::vector<QStringList> menus{{}};
            for (QAction* top : main->theMainMenu->actions()) {
                menus.front() << top->text();
                // The new list becomes back(), so the items that follow go to the menu whose title
                // was just stored.
                menus.emplace_back();
                for (QAction* a : top->menu()->actions())
                    if (!a->isSeparator() && a->isVisible())
                        menus.back() << a->text();
            }
            for (const QStringList& texts : menus) {
                // Made anew for each menu, since the same letter may be used in two different
                // ones.
                QSet<int> keys;
                for (const QString& text : texts) {
                    // "&File" gives Alt+F; a text without a marked letter gives an empty sequence,
                    // which fails the next check.
                    const QKeySequence key = QKeySequence::mnemonic(text);
                    QVERIFY2(!key.isEmpty(), qPrintable(text));
                    QVERIFY2(!keys.contains(key[0].toCombined()), qPrintable(text));
                    keys.insert(key[0].toCombined());
                }
            }
        }
        QCOMPARE(main->file_item->title(), QStringLiteral("&Файл"));
        QVERIFY(main->close());
    }

    void device_folder_is_made_once() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // The default archive folder is the user's own, never in the program's folder.
        QCOMPARE(main->device_folder_path(), box.documents() + QStringLiteral("Surel archives/unknown"));
        QVERIFY(QFileInfo(box.documents() + QStringLiteral("Surel archives")).isDir());
        QVERIFY(!QFileInfo::exists(box.program() + QStringLiteral("archives")));
        // The 1234 given to the generator is the device number that must come back as the folder's
        // name.
        main->open_archive_file(test::generated_archive(box.home() + QStringLiteral("/a.ss5"), 1, true, 1234));
        const QString folder = box.documents() + QStringLiteral("Surel archives/1234");
        QCOMPARE(main->device_folder_path(), folder);

        test::modal_script script;
        // Two clicks follow, and each brings a box of its own: the first reports success, the
        // second finds the folder already there.
        script.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->createdir_button->click();
        main->createdir_button->click();
        QVERIFY(QDir(folder).exists());
        QCOMPARE(script.seen().at(0).text, QStringLiteral("Папка успешно создана"));
        QCOMPARE(script.seen().at(1).text, QStringLiteral("Папка уже существует"));

        // Set directly in the shared state, because set_archive_folder would create the folder.
        // With its parents missing, the button cannot make the device folder and reports that.
        shell().archive_folder = box.home() + QStringLiteral("/missing/deeper/");
        test::modal_script failed;
        failed.press(QMessageBox::Ok);
        main->createdir_button->click();
        QCOMPARE(failed.seen().at(0).text, QStringLiteral("Cannot create directory"));
        QCOMPARE(failed.seen().at(0).title, QStringLiteral("Warning"));
    }

    void relayout_follows_the_window_and_keeps_its_start_size() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        const QSize start = main->size();
        // The size at start is also the smallest one allowed, which the last part of this test
        // relies on.
        QCOMPARE(main->minimumSize(), start);
        const QSize page = main->pagecontrol1->size();
        const int text_width = main->RichEd->width();
        // The right edge is kept rather than x, since the button is expected to hold its distance
        // from that side.
        const int nestarc_right = main->nestarc_button->x() + main->nestarc_button->width();

        main->resize(start.width() + 100, start.height() + 60);
        // A resize may reach the window later, through the event loop, so the size is waited for
        // before the controls are measured.
        QTRY_COMPARE(main->size(), QSize(start.width() + 100, start.height() + 60));
        // The page control takes up the whole growth, 100 in width and 60 in height.
        QCOMPARE(main->pagecontrol1->size(), page + QSize(100, 60));
        QCOMPARE(main->RichEd->width(), text_width + 100);
        QCOMPARE(main->nestarc_button->x() + main->nestarc_button->width(), nestarc_right + 100);
        // The usable sheet is narrower than the page control by a margin the form holds in
        // margins.sheet_dw.
        const int sheet = main->pagecontrol1->width() - main->margins.sheet_dw;
        QCOMPARE(main->savtxt_button->x(), sheet / 6);
        // The right edge of this button stands at five sixths of the sheet. The division comes
        // first and drops the remainder: a sheet of 700 gives 116 * 5 = 580, not 583, so the order
        // of the operations must match the form's.
        QCOMPARE(main->printtxt_button->x(), (sheet / 6) * 5 - main->printtxt_button->width());
        // The right edges of the button and the chart line up.
        QCOMPARE(main->printgr_button->x() + main->printgr_button->width(),
                 main->Chart1->x() + main->Chart1->width());
        QCOMPARE(main->gr_pos_edit->x(), main->savgr_button->x() + main->savgr_button->width() + 5);

        // Smaller than the minimum in both directions, so the window stops at its start size and
        // the page control returns to its first size.
        main->resize(start.width() - 200, start.height() - 100);
        QTRY_COMPARE(main->size(), start);
        QCOMPARE(main->pagecontrol1->size(), page);
    }

    void help_opens_at_its_context() {
        test::sandbox box;
        box.install();
        // The program looks for its help files in its own folder, which is empty in a fresh
        // sandbox. The folder of the originals comes from a macro that must be a string literal,
        // as it is joined with "/" at compile time.
        for (const char* name : {"s5as31r.html", "s5as31e.html"})
            QVERIFY(QFile::copy(QStringLiteral(TAVLAR_HELP_DIR "/") + QString::fromLatin1(name),
                                box.program() + QString::fromLatin1(name)));
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->sod_item->trigger();
        // The pointer is tested first, so a help form that was not created fails the check instead
        // of crashing it.
        QVERIFY(app_windows().help_form && app_windows().help_form->isVisible());
        QTextBrowser* browser = app_windows().help_form->help_browser;
        QCOMPARE(browser->source().fileName(), QStringLiteral("s5as31r.html"));
        // The help context becomes the anchor in the page: the contents item leads to context-99.
        QCOMPARE(browser->source().fragment(), QStringLiteral("context-99"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Содержание")));

        main->englang_item->trigger();
        // The help window may hold the activation at this point, and F1 is meant to be pressed in
        // the main window.
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_F1);
        // The same browser is asked again, so F1 reuses the open help window and loads the other
        // language's file into it.
        QCOMPARE(browser->source().fileName(), QStringLiteral("s5as31e.html"));
        // F1 uses the context of the main window, 1, and not the 99 of the contents item.
        QCOMPARE(browser->source().fragment(), QStringLiteral("context-1"));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("Contents")));
    }

    void about_shows_the_version() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        TAboutBox* about = app_windows().AboutBox;
        // The box exists from the start, so its texts can be read before it is shown.
        QCOMPARE(about->Version->text(), QStringLiteral("Version 3.3b"));
        QCOMPARE(about->Label3->text(), QStringLiteral("\"Сурел-5\""));
        test::modal_script script;
        // The box is modal, so its own button has to be pressed from the script while the trigger
        // below is waiting.
        script.then([](QWidget* w) {
            auto* a = qobject_cast<TAboutBox*>(w);
            if (!a)
                return false;
            a->OKButton->click();
            return true;
        });
        app_windows().mainform->about_item->trigger();
        QVERIFY(script.done());
    }

    void port_and_speed_lists_take_exact_items() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // The rows run on one window and build on each other, so each gives both indexes expected
        // after it, the untouched one included. The speed index stays 4, for 9600, until the first
        // speed row.
        struct {
            QComboBox* list;
            const char* typed;
            const char* shown;
            uint8_t port, speed;
        } cases[] = {
            {main->port_combo, "COM5", "COM5", 4, 4},     {main->port_combo, "com3", "COM5", 4, 4},
            {main->port_combo, "COM7", "COM5", 4, 4},     {main->speed_combo, "57600", "57600", 4, 7},
            {main->speed_combo, "38400", "57600", 4, 7},  {main->speed_combo, "2400", "2400", 4, 2},
            {main->speed_combo, "abc", "2400", 4, 2},
        };
        // A text that is not exactly an item is undone. After COM5 the typed "com3" differs in
        // case and COM7 is not taken, so COM5 and index 4 remain; 38400 likewise falls back to
        // 57600 with index 7.
        for (const auto& c : cases) {
            c.list->setEditText(QString::fromLatin1(c.typed));
            // The handler is called directly after the text is set, and it must be the one that
            // belongs to the row's list.
            if (c.list == main->port_combo)
                main->port_comboChange();
            else
                main->speed_comboChange();
            QCOMPARE(c.list->currentText(), QString::fromLatin1(c.shown));
            // Both indexes are checked in every row, so a change in one list that disturbed the
            // other would be noticed.
            QCOMPARE(viewer_session().target().port_index, c.port);
            QCOMPARE(viewer_session().target().speed_index, c.speed);
        }
    }

    void connection_kind_shows_its_panel() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // The direct connection is the one chosen at start, and its panel is the only one of the
        // three shown.
        QVERIFY(main->GroupBox_direct->isVisible());
        QVERIFY(!main->groupbox_syom->isVisible() && !main->s5net_box->isVisible());
        // The button has no member of its own here and is found by its object name, the one whose
        // English text is the RS-485 network.
        main->findChild<QAbstractButton*>(QStringLiteral("radio_connecttype2"))->click();
        QVERIFY(main->s5net_box->isVisible());
        // The panels take turns: showing the network panel must also hide the direct one.
        QVERIFY(!main->GroupBox_direct->isVisible());
    }
};

QTEST_MAIN(MainformTest)
#include "mainform_qtest.moc"
