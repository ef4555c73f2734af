// The auto-load window over a scripted download: captions of the attempts,
// status-bar panels, progress, no close button, and closing by itself.
#include "gui_support.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/fastload_f.h"
#include "ui/common/shell_state.h"
#include "base/strings.h"
#include "ui/shell/mainun.h"
#include "sim_process.h"

#include <QDir>
#include <QFileInfo>

#include <fstream>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <deque>

using namespace tavlar;

namespace {

// Each attempt: downloads for a few polls, then ends ok or with a message.
class scripted_target : public autoload_target {
  public:
    // One entry per attempt, taken from the front. A test must supply at least as many entries as
    // the form makes attempts, because start_download takes the next one without checking for an
    // empty queue.
    std::deque<bool> outcomes;
    std::vector<std::string> saved;
    bool start_download(const autoload_settings&) override {
        // The poll counter starts again with each attempt, so a retry goes through the same two
        // polls as the first try.
        polls_ = 0;
        ok_ = outcomes.front();
        outcomes.pop_front();
        return true;
    }
    autoload_download_state poll_download() override {
        autoload_download_state s;
        // The first poll gives 50 percent and unfinished, the second gives 100 percent and
        // finished. A failed attempt therefore also reaches 100, and ok is what tells the two
        // apart.
        s.percent = ++polls_ * 50;
        s.finished = polls_ >= 2;
        s.ok = ok_;
        // The message is built from the text table at poll time, so it follows the language set by
        // the test: "MODBUS error № 4" in English, "Ошибка MODBUS № 4" in Russian.
        if (s.finished && !ok_)
            s.message = std::string(lang_text(310)) + "4";
        return s;
    }
    std::string save_archive(const std::string& path) override {
        // No file is written; the path is kept for the checks. The empty string returned is what
        // lets the run end as a success.
        saved.push_back(path);
        return {};
    }

  private:
    int polls_ = 0;
    bool ok_ = true;
};

// The port is zero-based here and the speed is an index: 2 is shown as COM3 and 7 as 57600 in the
// status panels.
autoload_settings run_settings(int attempts) {
    autoload_settings s;
    s.port = 2;
    s.speed = 7;
    s.address = 12;
    s.attempts = attempts;
    s.folder = "/srv/arc";
    return s;
}

} // namespace

// The first two tests drive the form directly with the scripted target, the third goes through the
// program's command line with the same target, and the last one downloads from the simulated
// meter.
class FastloadTest : public QObject {
    Q_OBJECT
  private slots:
    void retries_then_saves_and_closes_itself() {
        set_langid(lang_english);
        scripted_target target;
        // The first attempt fails and the second succeeds, which uses up both attempts given to
        // run_settings.
        target.outcomes = {false, true};
        Tfastload_form form(run_settings(2), target);
        // The list starts with the title set in the constructor, since the signal reports only
        // later changes. Repeated titles are dropped, so the final comparison is about the order
        // of distinct captions.
        QStringList captions{form.windowTitle()};
        connect(&form, &QWidget::windowTitleChanged, [&](const QString& t) {
            if (captions.isEmpty() || captions.back() != t)
                captions << t;
        });
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(form.panels[0]->text(), QStringLiteral("COM3"));
        QCOMPARE(form.panels[1]->text(), QStringLiteral("57600"));
        QCOMPARE(form.panels[2]->text(), QStringLiteral("12"));
        // Timer1 is the delay before the window closes itself. It must be idle until the run has
        // ended, otherwise the window could vanish in the middle of a download.
        QVERIFY(!form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 1000);
        form.show();
        bool seen_message = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            // The error text is replaced later by the path of the saved archive in the same panel,
            // so it is sampled every 20 ms and the flag stays set once it was seen.
            seen_message |= form.panels[4]->text() == QStringLiteral("MODBUS error № 4");
        });
        watch.start(20);
        // Nobody can close it meanwhile.
        QTest::qWait(50);
        QVERIFY(!form.close());
        QVERIFY(form.isVisible());
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        // The window is still shown when the timer starts, so the user can read the result; it
        // then hides after the 1000 ms interval, well within the 3 seconds allowed.
        QTRY_VERIFY_WITH_TIMEOUT(form.Timer1->isActive(), 10000);
        QVERIFY(form.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 3000);
        QVERIFY(form.finished());
        QVERIFY(form.succeeded());
        QVERIFY(seen_message);
        QCOMPARE(captions, QStringList({"Autoload archive Surel-5: try 1 of 2", "ERROR WHEN DOWNLOADING ARCHIVE",
                                        "Autoload archive Surel-5: try 2 of 2",
                                        "Downloading and saving archive successfully complete"}));
        QCOMPARE(form.ProgressBar1->value(), 100);
        QCOMPARE(target.saved.size(), size_t(1));
        QCOMPARE(form.panels[4]->text(), QString::fromStdString(target.saved[0]));
        QVERIFY(form.panels[4]->text().startsWith(QStringLiteral("/srv/arc/")));
    }

    void all_attempts_fail_in_russian() {
        set_langid(lang_russian);
        scripted_target target;
        // With attempts set to 0 the form still makes one try, as the caption "1 из 1" shows. The
        // single outcome is enough for it.
        target.outcomes = {false};
        Tfastload_form form(run_settings(0), target);
        // Starts as true so that the later check passes only if run_finished was really emitted
        // with false.
        bool ended = true;
        connect(&form, &Tfastload_form::run_finished, [&](bool ok) { ended = ok; });
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle() == QStringLiteral("Автозагрузка архива Сурел-5: попытка 1 из 1"),
                                 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!form.isVisible(), 8000);
        QVERIFY(!ended);
        QVERIFY(!form.succeeded());
        QCOMPARE(form.windowTitle(), QStringLiteral("ОШИБКА ПРИ ЗАГРУЗКЕ АРХИВА"));
        QCOMPARE(form.panels[4]->text(), QStringLiteral("Ошибка MODBUS № 4"));
        QVERIFY(target.saved.empty());
    }

    // "/al:" makes the program a run of the auto-load window alone; its exit
    // status is the outcome. A refused argument starts the program as usual.
    void viewer_runs_the_autoload_alone_and_exits_with_its_outcome() {
        for (bool ok : {true, false}) {
            test::sandbox box;
            box.install(true, 1);
            const QString folder = box.home();
            // The first field is the port counted from one, the second the speed, the seventh the
            // number of attempts and the last the folder. The 1 before the folder gives "try 1 of
            // 1" below.
            startup_options options = box.options({QStringLiteral("/al:2,9600,-,x,x,x,1,") + folder});
            scripted_target* target = nullptr;
            options.make_autoload = [&] {
                auto t = std::make_unique<scripted_target>();
                t->outcomes = {ok};
                // The program takes ownership of the target; the raw pointer is just for looking
                // at it after run(), while program is still in scope.
                target = t.get();
                return std::unique_ptr<autoload_target>(std::move(t));
            };
            tavlar_application program(options);
            QString first_caption;
            // The timer fires inside run(), which blocks until the window has closed. The caption
            // is read early because it changes when the attempt ends.
            QTimer::singleShot(50, [&] {
                if (program.fastload_form())
                    first_caption = program.fastload_form()->windowTitle();
            });
            const int status = program.run();
            QCOMPARE(status, ok ? 0 : 1);
            QVERIFY(!app_windows().mainform); // no other window
            QVERIFY(!app_windows().descrlist_form);
            QCOMPARE(first_caption, QStringLiteral("Autoload archive Surel-5: try 1 of 1")); // the stored language
            QVERIFY(target);
            // A failed download must not reach save_archive, so the list stays empty in that case.
            QCOMPARE(target->saved.size(), size_t(ok ? 1 : 0));
            if (ok)
                QVERIFY(QString::fromStdString(target->saved[0]).startsWith(folder + QStringLiteral("/")));
        }
        test::sandbox box;
        box.install();
        // Apart from the folder, only the port differs from the accepted argument above, 7 instead
        // of 2, so the port is what gets this one refused. The factory must then stay uncalled and
        // the main window appear.
        startup_options options = box.options({QStringLiteral("/al:7,9600,-,x,x,x,1,") + box.home()});
        bool asked = false;
        options.make_autoload = [&] {
            asked = true;
            return std::unique_ptr<autoload_target>();
        };
        tavlar_application program(options);
        QVERIFY(program.start());
        QVERIFY(!asked);
        QVERIFY(app_windows().mainform);
        QVERIFY(!program.fastload_form());
    }

    // The whole run against the simulated meter: the first download fails, the
    // second is saved under the hour's name; the status bar names the port.
    void viewer_autoload_against_the_simulator() {
        surel::test::sim_process meter({"--fail-downloads", "1"});
        test::sandbox box;
        // With the history on, the saved archive goes into the store as well.
        auto key = box.install();
        const QString store = box.home() + QStringLiteral("/history.sqlite");
        // The settings are stored before the application is constructed, so they are in place when
        // it starts.
        key.write_string("history", "on");
        key.write_string("history_db", store.toStdString());
        const QString config = QString::fromLocal8Bit(qgetenv("SUREL_CONFIG_DIR"));
        // The temporary stream is closed at the end of this statement, so the port mapping is on
        // disk before the application is built.
        std::ofstream(QDir(config).filePath(QStringLiteral("surelcom.ini")).toStdString())
            << "COM1=" << meter.pty_path() << "\n";
        const QString folder = box.home();
        tavlar_application program(box.options({QStringLiteral("/al:1,57600,-,x,x,x,3,") + folder}));
        QStringList captions;
        QString port_panel;
        QTimer watch;
        // The form exists for part of the run only, hence the null check on each tick. Its panel
        // text is copied because the form may be gone once run() returns.
        connect(&watch, &QTimer::timeout, [&] {
            if (Tfastload_form* f = program.fastload_form()) {
                port_panel = f->panels[0]->text();
                if (captions.isEmpty() || captions.back() != f->windowTitle())
                    captions << f->windowTitle();
            }
        });
        watch.start(20);
        QCOMPARE(program.run(), 0);
        QCOMPARE(port_panel, QStringLiteral("COM1"));
        QCOMPARE(captions, QStringList({"Автозагрузка архива Сурел-5: попытка 1 из 3", "ОШИБКА ПРИ ЗАГРУЗКЕ АРХИВА",
                                        "Автозагрузка архива Сурел-5: попытка 2 из 3",
                                        "Загрузка и сохранение архива выполнены успешно"}));
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.ss5")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // The file must exceed 36864 bytes, so a saved header or a cut-off image would not pass.
        QVERIFY(QFileInfo(QDir(folder).filePath(files[0])).size() > 1024 * 36);
        QVERIFY(!viewer_session().busy());
        QVERIFY(QFileInfo(store).size() > 0);
    }
};

QTEST_MAIN(FastloadTest)
#include "fastload_qtest.moc"
