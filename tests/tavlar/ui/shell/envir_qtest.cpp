// The environment parameters window: its two modes, the folder chooser and "Проводник".
#include "gui_support.h"

#include "ui/shell/mainun.h"
#include "ui/shell/para_file_form_un.h"
#include "ui/common/shell_state.h"
#include "ui/common/vistodta.h"
#include "ui/viewing/viewing_windows.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tavlar;

// Stands in for the desktop's file manager: records the URLs it is asked to open.
class url_recorder : public QObject {
    Q_OBJECT
  public:
    // Kept in the order of the requests, so a test can check how many came and which was first.
    QList<QUrl> opened;
  public slots:
    // Found by its name: setUrlHandler gets the string "open" and needs a slot that takes a single
    // QUrl, so a rename here must be followed there.
    void open(const QUrl& url) { opened << url; }
};

// Each test declares its sandbox before the program, so the environment variables are set before
// the program starts, and the program is destroyed before the temporary folder is removed.
class EnvirTest : public QObject {
    Q_OBJECT

    // Opens the window from the menu, runs edit on it, then presses a button;
    // "OK" from the menu brings the restart notice, which is answered too.
    static void run_from_menu(test::modal_script& script, std::function<void(Tpar_envir_form*)> edit,
                              bool ok, std::function<void(test::modal_script&)> inner = {}) {
        // edit and ok are copied because the script keeps the step in its queue. Another modal
        // window gets false, which leaves the step waiting for the environment window.
        script.then([edit, ok](QWidget* w) {
            auto* envir = qobject_cast<Tpar_envir_form*>(w);
            if (!envir)
                return false;
            edit(envir);
            (ok ? envir->ok_button : envir->cancel_button)->click();
            return true;
        });
        // These steps must stand between the edit step and the notice: the edit step is off the
        // queue while it runs, so a window it opens meets the next step in line.
        if (inner)
            inner(script); // windows that edit opens
        // After a cancel no notice comes; a step queued for it would stay behind and done() would
        // be false.
        if (ok)
            script.press(QMessageBox::Ok);
        // Comes last: the modal window runs its own event loop inside this call, and the script's
        // timer answers from there.
        app_windows().mainform->params_item->trigger();
    }

  private slots:
    void menu_ok_warns_and_stores_cancel_stores_nothing() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        const QString folder = box.home() + QStringLiteral("/chosen/");
        // A missing folder brings a message box, and the cancel script has no step for one.
        QDir().mkpath(folder);

        test::modal_script cancel;
        run_from_menu(cancel, [&](Tpar_envir_form* envir) {
            envir->choose_folder(folder);
            envir->arc_default_filetype_combo->set_value(1);
        }, false);
        QVERIFY(cancel.done());
        // install writes "Version", "langid" and "nastr_needed", so a value found here would have
        // been stored by the program.
        QVERIFY(!box.key()->has_value("arcdir"));
        QVERIFY(!box.key()->has_value("arcfile_default"));
        QVERIFY(shell().archive_folder != folder);
        // The lists keep what was chosen in them.
        QCOMPARE(app_windows().par_envir_form->xls_report_style(), 0);
        QCOMPARE(app_windows().par_envir_form->default_file_type(), 1);

        test::modal_script ok;
        run_from_menu(ok, [&](Tpar_envir_form* envir) {
            envir->choose_folder(folder);
            envir->arc_xls_report_style_combo->set_value(1);
            envir->report_type_default_combo->set_value(2);
        }, true);
        QVERIFY(ok.done());
        // Entry 0 is the environment window itself, entry 1 the notice that follows its "OK".
        QCOMPARE(ok.seen().at(1).text,
                 QStringLiteral("Чтобы изменения вступили в силу, необходимо перезапустить программу"));
        // A notice, not a failure: an information box with the window's caption.
        QCOMPARE(ok.seen().at(1).icon, QMessageBox::Information);
        QCOMPARE(ok.seen().at(1).title, app_windows().par_envir_form->windowTitle());
        QCOMPARE(box.key()->read_string("arcdir"), folder.toStdString());
        // The 1 left in the list by the cancelled run is not stored: opening the window sets the
        // list again, and this run's edit does not touch it.
        QCOMPARE(box.key()->read_integer("arcfile_default"), 0); // shows the save type in force
        QCOMPARE(box.key()->read_integer("xls_report_style"), 1);
        QCOMPARE(box.key()->read_integer("report_type_default"), 2);
        QCOMPARE(box.key()->read_integer("nastr_needed"), 0);
        // The folder takes effect at once, also for the dialogs.
        QCOMPARE(shell().archive_folder, folder);
        // absolutePath has no slash at its end, while the archive folder is kept with one.
        QCOMPARE(app_windows().mainform->Openarc1_dlg->directory().absolutePath() + QLatin1Char('/'), folder);
    }

    void stored_values_preselect_the_lists() {
        test::sandbox box;
        auto key = box.install();
        // These go in before the program is built, so that its start finds them.
        key.write_integer("xls_report_style", 1);
        key.write_integer("report_type_default", 1);
        key.write_integer("arcfile_default", 1);
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tpar_envir_form* envir = app_windows().par_envir_form;
        QCOMPARE(envir->xls_report_style(), 1);
        QCOMPARE(envir->report_type_default(), 1);
        QCOMPARE(app_windows().param_form->report_type(), 1);
        // Differs from the expected 1, so the comparison fails if the step never ran.
        int shown_type = -1;
        test::modal_script script;
        // This list is read while the window is open, since opening it from the menu sets it to
        // the save type in force.
        run_from_menu(script, [&](Tpar_envir_form* e) { shown_type = e->default_file_type(); }, false);
        QCOMPARE(shown_type, 1);
    }

    void folder_chooser_takes_existing_folders_only() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tpar_envir_form* envir = app_windows().par_envir_form;
        const QString start = shell().archive_folder;
        const QString there = box.home() + QStringLiteral("/there");
        QDir().mkpath(there);

        test::modal_script script;
        QString title;
        // The captures by reference hold because the chooser is answered inside run_from_menu,
        // while these locals live.
        auto pick = [&](test::modal_script& s) {
            s.then([&](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if (!dialog)
                    return false;
                title = dialog->windowTitle();
                dialog->setDirectory(there);
                dialog->selectFile(there);
                // accept is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
                return true;
            });
        };
        // The click opens the chooser inside the edit step. The script goes on polling in the
        // nested loop, and pick answers the chooser there before "Cancel" is pressed.
        run_from_menu(script, [&](Tpar_envir_form* e) { e->arc_folder_select_button->click(); }, false, pick);
        QVERIFY(script.done());
        QCOMPARE(title, QStringLiteral("Выбор папки для архивов"));
        // The window keeps the chosen folder after "Cancel", with a slash added to it; the shell's
        // archive folder stays as it was.
        QCOMPARE(envir->working_folder(), there + QLatin1Char('/'));
        QCOMPARE(envir->arc_folder_edit->text(), there + QLatin1Char('/'));

        test::modal_script refused;
        refused.press(QMessageBox::Ok);
        envir->choose_folder(box.home() + QStringLiteral("/not-there"));
        QCOMPARE(refused.seen().at(0).text, QStringLiteral("Папка не существует: ") + box.home() +
                                                QStringLiteral("/not-there/"));
        QCOMPARE(envir->working_folder(), there + QLatin1Char('/'));
        QCOMPARE(shell().archive_folder, start); // cancelled from the menu: nothing taken
    }

    void explorer_opens_the_working_folder() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        url_recorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        Tpar_envir_form* envir = app_windows().par_envir_form;
        test::modal_script script;
        run_from_menu(script, [](Tpar_envir_form* e) { e->explorer_button->click(); }, false);
        // Taken back before the comparisons: a failed one leaves the function, and the handler
        // would then outlive the local recorder.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.front(), QUrl::fromLocalFile(envir->working_folder()));
    }
};

QTEST_MAIN(EnvirTest)
#include "envir_qtest.moc"
