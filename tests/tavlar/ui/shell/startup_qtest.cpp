// Start-up of the viewer: the windows it creates, the single-instance rule,
// the environment window of the first start, the splash and "/f:".
#include "gui_support.h"

#include "ui/shell/mainun.h"
#include "ui/shell/para_file_form_un.h"
#include "ui/common/shell_state.h"
#include "ui/shell/zast_un.h"
#include "ui/acquisition/acq_state.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QLockFile>
#include <QtTest>

using namespace tavlar;

// Each slot that starts the program makes its own sandbox and installs it before building
// tavlar_application from box.options(). Locals die in reverse order, so the program is gone
// before its sandbox. The splash slot needs neither and drives the widget directly.
class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void creates_the_windows_of_the_run_once() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        const char* names[] = {"mainform",  "par_envir_form", "prib_prop_form",  "descrlist_form",
                               "param_form", "nestarc_form",  "stirform",        "AboutBox",
                               "pleasewait_form", "selxls_frm", "syomread_form", "syom_format_form"};
        // A list keeps duplicates, so the count below catches a window created twice as well as
        // one never created; a set would hide the former.
        QStringList found;
        for (QWidget* w : QApplication::topLevelWidgets())
            found << w->objectName();
        for (const char* name : names)
            QVERIFY2(found.count(QString::fromLatin1(name)) == 1, name);
        Tmainform* main = app_windows().mainform;
        QVERIFY(main->isVisible());
        QCOMPARE(main->windowTitle(), QStringLiteral("Архив стационарного расходомера \"СУРЕЛ-5\""));
        QCOMPARE(main->pagecontrol1->currentWidget(), main->load_page);
        // The load page is current, so isVisible() would be false for a button on another page;
        // isVisibleTo() asks whether it would show if nastr_sheet did.
        QVERIFY(main->wdescrs_button->isVisibleTo(main->nastr_sheet));
        QVERIFY(!shell().startup_in_progress);
        QCOMPARE(shell().version_text, QStringLiteral("3.3b"));
        // The splash is gone once start-up is over.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QStringLiteral("zastavka_form"));
    }

    void second_instance_says_so_in_russian_and_ends() {
        test::sandbox box;
        box.install(true, 1); // the first instance may well run in English
        // The test holds the lock itself in place of a first instance, so the name must match the
        // file the program locks, or start() would succeed. tryLock(0) fails at once instead of
        // waiting.
        QLockFile first(QDir(box.runtime()).filePath(QStringLiteral("archive surel-5 stat3.3.lock")));
        QVERIFY(first.tryLock(0));
        test::modal_script script;
        script.press(QMessageBox::Ok);
        tavlar_application second(box.options());
        QVERIFY(!second.start());
        QVERIFY(script.done());
        QCOMPARE(script.seen().front().text, QStringLiteral("Программа уже запущена"));
        QCOMPARE(script.seen().front().title, QStringLiteral("Error"));
        QVERIFY(!app_windows().mainform->isVisible()); // no splash, no main window
    }

    // The inner block destroys the first program before the second starts; if its lock outlived
    // it, start() would be refused as in the test above.
    void lock_is_released_with_the_program() {
        test::sandbox box;
        box.install();
        {
            tavlar_application first(box.options());
            QVERIFY(first.start());
        }
        tavlar_application again(box.options());
        QVERIFY(again.start());
    }

    void first_start_asks_for_the_environment_once() {
        test::sandbox box;
        box.install(false); // no "nastr_needed": first start after installation
        {
            test::modal_script script;
            int mode = -1;
            script.then([&mode](QWidget* w) {
                auto* envir = qobject_cast<Tpar_envir_form*>(w);
                if (!envir)
                    return false;
                mode = envir->mode();
                envir->cancel_button->click(); // even "Отмена" stores at the first start
                return true;
            });
            tavlar_application program(box.options());
            QVERIFY(program.start());
            QVERIFY(script.done());
            QCOMPARE(mode, 1);
            QCOMPARE(box.key()->read_integer("nastr_needed"), 0);
            QCOMPARE(box.key()->read_string("arcdir"), shell().archive_folder.toStdString());
        }
        // Second start on the same stored settings, after the block above has destroyed the first
        // program. The step closes an environment window that should not open, so a failure shows
        // up in seen() instead of blocking start().
        test::modal_script watch;
        watch.then([](QWidget* w) { return qobject_cast<Tpar_envir_form*>(w) != nullptr && w->close(); });
        tavlar_application program(box.options());
        QVERIFY(program.start());
        QVERIFY(watch.seen().empty());
    }

    void a_file_named_with_f_is_opened_after_the_splash() {
        test::sandbox box;
        box.install();
        const QString file = box.program() + QStringLiteral("05_03_08.ss5");
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            tavlar_application program(box.options({QStringLiteral("/f:") + file}));
            QVERIFY(program.start());
            QCOMPARE(shell().start_file_path, file);
            // Opening files comes with the archive-file feature; until then the user is told so.
            QCOMPARE(script.seen().size(), size_t(1));
            QVERIFY(script.seen().front().text.contains(file));
            QCOMPARE(program.document().origin(), archive_origin::none);
        }

        // Near misses of the switch: upper case, no colon, and "/f:" not at the start of the
        // argument. Each pass destroys its program before the next one starts, so the lock is free
        // again.
        for (const QString& ignored : {QStringLiteral("/F:") + file, QStringLiteral("/f") + file,
                                       QStringLiteral("/x/f:") + file}) {
            test::modal_script quiet;
            quiet.press(QMessageBox::Ok);
            tavlar_application other(box.options({ignored}));
            QVERIFY(other.start());
            QVERIFY2(quiet.seen().empty(), qPrintable(ignored));
        }
    }

    void autoload_switch_is_refused_for_now() {
        test::sandbox box;
        box.install();
        // The switch does not stop start-up: start() succeeds, no auto-load form exists and the
        // main window appears as in an ordinary start.
        tavlar_application program(box.options({QStringLiteral("/al:COM1,9600,0,3,/tmp,1,0,0")}));
        QVERIFY(program.start());
        QVERIFY(!program.fastload_form());
        QVERIFY(app_windows().mainform->isVisible());
    }

    void splash_runs_31_ticks_or_ends_on_a_key() {
        QWidget main;
        Tzastavka_form splash(nullptr, 20);
        QElapsedTimer clock;
        clock.start();
        splash.show_over(&main);
        QVERIFY(main.isVisible());
        QCOMPARE(splash.counter(), 31);
        // 31 ticks of 20 ms make 620 ms; the check accepts 580 ms, since timers may fire a little
        // early.
        QVERIFY(clock.elapsed() >= 31 * 20 - 40);

        Tzastavka_form keyed(nullptr, 20);
        // show_over() returns only when the splash has ended, so the key press must be scheduled
        // first. It comes after 60 ms, about three ticks, and the limit is 310 ms, half of a full
        // run.
        QTimer::singleShot(60, &keyed, [&keyed] { QTest::keyClick(&keyed, Qt::Key_Space); });
        clock.restart();
        keyed.show_over(nullptr);
        QVERIFY2(clock.elapsed() < 31 * 20 / 2, qPrintable(QString::number(clock.elapsed())));

        Tzastavka_form clicked(nullptr, 20);
        // The click is sent to the image inside the form, so it must end the splash from there
        // too.
        QTimer::singleShot(60, &clicked, [&clicked] { QTest::mouseClick(clicked.Image1, Qt::LeftButton); });
        clock.restart();
        clicked.show_over(nullptr);
        QVERIFY(clock.elapsed() < 31 * 20 / 2);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_qtest.moc"
