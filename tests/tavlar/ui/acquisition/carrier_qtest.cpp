// The carrier panel of the main window against the simulated carrier: reading
// the list through the reading window, its failures, and clearing the carrier
// through the confirmation window.
#include "gui_support.h"
#include "modal_steps.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/carrier_panel.h"
#include "ui/acquisition/download_page.h"
#include "ui/acquisition/syom_format.h"
#include "ui/acquisition/syom_read.h"
#include "ui/common/controls.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"
#include "sim_process.h"

#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <fstream>

using namespace tavlar;

namespace {

// The viewer started against a simulated carrier on COM1.
struct carrier_viewer {
    // sim is built in the initializer list, so its device path is known when the body writes the
    // ini file. The order in the body matters too: the sandbox goes in, then the port setting, and
    // the application is created last, so it starts with COM1 already mapped.
    explicit carrier_viewer(std::vector<std::string> sim_args) : sim(with_mode(std::move(sim_args))) {
        box.install();
        const QString config = QString::fromLocal8Bit(qgetenv("SUREL_CONFIG_DIR"));
        QDir().mkpath(config);
        // The stream is a temporary, closed at the end of this statement. The line "COM1=..." is
        // therefore on disk before program->start() runs.
        std::ofstream(QDir(config).filePath(QStringLiteral("surelcom.ini")).toStdString())
            << "COM1=" << sim.pty_path() << "\n";
        program = std::make_unique<tavlar_application>(box.options());
        // main stays null when the start fails, so the tests check v.main before they touch a
        // widget.
        main = program->start() ? app_windows().mainform : nullptr;
    }
    static std::vector<std::string> with_mode(std::vector<std::string> args) {
        // The mode goes in front of the caller's arguments: {"--carrier-types", "71,55"} becomes
        // {"--mode", "carrier", "--carrier-types", "71,55"}.
        args.insert(args.begin(), {"--mode", "carrier"});
        return args;
    }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < main->syom_ListBox->count(); ++i)
            out << main->syom_ListBox->item(i)->text();
        return out;
    }
    // Members are destroyed in reverse order: the application first, then the simulator it talks
    // to, then the sandbox. Keep this order when adding members. main is a plain pointer and owns
    // nothing.
    test::sandbox box;
    surel::test::sim_process sim;
    std::unique_ptr<tavlar_application> program;
    Tmainform* main = nullptr;
};

// Clicks "Receive list" and waits until the reading window has closed itself
// (it reads without an event loop of its own: the click returns at once).
bool read_and_wait(Tmainform* main) {
    Tsyomread_form* reading = app_windows().syomread_form;
    main->read_syom_button->click();
    // Both conditions are needed. Before the window opens it is hidden as well, so hidden alone
    // proves nothing, and the flag alone could be seen while the window is still up. The wait runs
    // the event loop for up to 20 seconds and gives false on timeout.
    return QTest::qWaitFor([&] { return reading->carrier_read_done && !reading->isVisible(); }, 20000);
}

} // namespace

class CarrierTest : public QObject {
    Q_OBJECT
  private slots:
    void reads_the_list_and_closes_the_window_itself() {
        // Type 71 comes twice, to show that equal entries stay separate lines and keep their
        // order.
        carrier_viewer v({"--carrier-types", "71,55,24,71"});
        QVERIFY(v.main);
        Tsyomread_form* reading = app_windows().syomread_form;
        bool was_modal = false;
        QTimer spy;
        // The window is gone by the time read_and_wait returns, so its modality has to be sampled
        // while it reads. The timer looks every 5 ms, and the |= keeps a single hit.
        connect(&spy, &QTimer::timeout, [&] { was_modal |= QApplication::activeModalWidget() == reading; });
        spy.start(5);
        QVERIFY(read_and_wait(v.main));
        QVERIFY(was_modal);
        QCOMPARE(reading->windowTitle(), QStringLiteral("Чтение перечня файлов съемника"));
        QCOMPARE(reading->ProgressBar1->value(), reading->ProgressBar1->maximum()); // the bar went full
        // The free space is taken from the label itself. Split at spaces, the text has "Версия:"
        // as field 0 and the byte count as field 5, so the comparison checks the wording, the
        // version and the file count, but not the number of free bytes.
        QCOMPARE(v.main->syom_head_label->text(), QStringLiteral("Версия: 2; Файлов: 4; Свободно: %1 байт")
                                                        .arg(v.main->syom_head_label->text().section(' ', 5, 5)));
        QCOMPARE(v.lines().size(), 4);
        QCOMPARE(v.lines()[0], QStringLiteral("Прибор: 20000; Дата: 10.12, 9:00; Тип: архив стационара V3"));
        QCOMPARE(v.main->syom_ListBox->currentRow(), 0);
        QCOMPARE(v.main->carrier_panel->carrier_types(), std::vector<uint8_t>({71, 55, 24, 71}));
        QCOMPARE(v.main->carrier_panel->selected_type(), std::optional<uint8_t>(71));
        QCOMPARE(v.main->carrier_panel->selected_entry(), uint8_t(0));

        // The hint shows a clicked line whole.
        QListWidgetItem* second = v.main->syom_ListBox->item(1);
        v.main->syom_ListBox->show();
        // The signal is emitted by hand in place of a mouse click; the tooltip must then equal the
        // full text of that line.
        emit v.main->syom_ListBox->itemClicked(second);
        QCOMPARE(v.main->syom_ListBox->toolTip(), second->text());
        // Row -1 means no selection. The panel then reports entry 255 and an empty optional for
        // the type, so callers must test for these before using them as an entry number or a type.
        v.main->syom_ListBox->setCurrentRow(-1);
        QCOMPARE(v.main->carrier_panel->selected_entry(), uint8_t(255));
        QVERIFY(!v.main->carrier_panel->selected_type());
        QVERIFY(v.main->close());
    }

    void a_failed_entry_keeps_the_lines_before_it() {
        // Ten entries are announced and entry 3 fails. Entries 0, 1 and 2 are read before it,
        // which gives the three lines expected below, while the header still shows the carrier's
        // own count of 10.
        carrier_viewer v({"--carrier-types", "71,71,71,71,71,71,71,71,71,71", "--carrier-bad-entry", "3"});
        QVERIFY(v.main);
        test::modal_script script;
        script.press(QMessageBox::Ok);
        QVERIFY(read_and_wait(v.main));
        QVERIFY(script.done());
        QCOMPARE(script.seen().size(), size_t(1)); // one box only
        QCOMPARE(script.seen()[0].text,
                 QStringLiteral("Ошибка связи\nПорт COM1 (%1), 9600 бит/с, съемник архивов.\n"
                                "Проверьте: подключение и питание съемника, кабель и разъемы, выбранный порт, "
                                "скорость связи.")
                     .arg(QString::fromStdString(v.sim.pty_path())));
        QCOMPARE(v.lines().size(), 3);
        // After a failed read no line is selected, unlike a full read, which selects row 0.
        QCOMPARE(v.main->syom_ListBox->currentRow(), -1);
        QVERIFY(v.main->syom_head_label->text().contains(QStringLiteral("Файлов: 10")));
        QVERIFY(v.main->close());
    }

    void a_silent_carrier_cannot_close_the_window_early_and_keeps_the_old_list() {
        carrier_viewer v({"--silent"});
        QVERIFY(v.main);
        // This line is put in by hand to play the list of an earlier read; a read that gets no
        // answer must not remove it.
        v.main->syom_ListBox->addItem(QStringLiteral("old line"));
        Tsyomread_form* reading = app_windows().syomread_form;
        bool refused = false;
        test::modal_script script;
        script.then(test::when(reading, [&] {
                  // close() returns false when the window refuses, and Escape is tried as a second
                  // way out. The flag starts as false, so a step that did not run fails the test
                  // as well.
                  refused = !reading->close() && reading->isVisible();
                  QTest::keyClick(reading, Qt::Key_Escape);
                  refused = refused && reading->isVisible();
              }))
            .press(QMessageBox::Ok);
        QVERIFY(read_and_wait(v.main));
        QVERIFY(script.done());
        QVERIFY(refused);
        // seen() has an entry for every step of the script, windows included: index 0 is the
        // reading window, index 1 the error box.
        QVERIFY(script.seen()[1].text.startsWith(QStringLiteral("Ошибка связи\nПорт COM1 (")));
        QCOMPARE(v.lines(), QStringList({"old line"}));
        QVERIFY(v.main->close());
    }

    void an_entry_of_another_type_is_refused_and_the_held_archive_stays() {
        carrier_viewer v({"--carrier-types", "71,55"});
        QVERIFY(v.main);
        QVERIFY(read_and_wait(v.main));
        // Index 1 selects the carrier as the source. The click handler is called by hand after the
        // index is set, so that the window takes up the new choice.
        v.main->radio_connecttype->set_item_index(1);
        v.main->radio_connecttypeClick();
        v.main->askbutton->click(); // entry 0, this meter's type
        QTRY_VERIFY_WITH_TIMEOUT(v.program->document().arc_present(), 30000);
        // The archive has to be unsaved here. Otherwise the later check that just one box appears
        // could not show that the question about saving was left out.
        QVERIFY(!v.program->document().archive_saved());
        const uint8_t held = v.program->document().slot();

        // Entry 1 is of another type: one box says why and where; nothing is
        // asked about the unsaved archive, which stays.
        v.main->pagecontrol1->setCurrentWidget(v.main->load_page);
        v.main->syom_ListBox->setCurrentRow(1);
        test::modal_script box;
        box.press(QMessageBox::Ok);
        v.main->askbutton->click();
        // There is no wait between the click and this check, so the refusal must come within the
        // click itself, before a download job is started.
        QVERIFY(box.done());
        QCOMPARE(box.seen().size(), size_t(1));
        QCOMPARE(box.seen()[0].text,
                 QStringLiteral("Неверный тип прибора\nЭто архив прибора другого типа (код типа 55, у Сурел-5 — 71): "
                                "этот архив прочитать нельзя.\nПорт COM1 (%1), 9600 бит/с, съемник архивов, архив № 1.")
                     .arg(QString::fromStdString(v.sim.pty_path())));
        QCOMPARE(box.seen()[0].title, QStringLiteral("!"));
        QVERIFY(!viewer_session().busy());
        QCOMPARE(v.program->document().slot(), held);
        QVERIFY(v.program->document().arc_present());
        QCOMPARE(v.main->recvprogrs->value(), 0);
        // Closing with an unsaved archive brings up a question; No lets the window close without
        // saving.
        test::modal_script discard;
        discard.press(QMessageBox::No);
        QVERIFY(v.main->close());
        QVERIFY(discard.done());
    }

    void clearing_asks_twice_and_empties_the_list() {
        carrier_viewer v({"--carrier-types", "71,55"});
        QVERIFY(v.main);
        QVERIFY(read_and_wait(v.main));
        QCOMPARE(v.lines().size(), 2);
        Tsyom_format_form* confirm = app_windows().syom_format_form;

        // "Yes", then Cancel in "Are you sure?": the window stays; "No" then clears nothing.
        bool stayed = false;
        test::modal_script no_clear;
        no_clear
            .then(test::when(confirm, [&] {
                QCOMPARE(confirm->windowTitle(), QStringLiteral("Warning"));
                QCOMPARE(confirm->Label1->text(), QStringLiteral("Все данные на съемнике будут потеряны !!! Продолжить ?"));
                QCOMPARE(confirm->yes_but->text(), QStringLiteral("Да"));
                QVERIFY(confirm->no_but->hasFocus() || QApplication::focusWidget() == confirm->no_but);
                // "Yes" opens another modal box. Posting the click lets this step return first; a
                // direct click would run that box's event loop inside the step that the script is
                // still working on.
                QTimer::singleShot(0, confirm->yes_but, &QPushButton::click);
            }))
            .press(QMessageBox::Cancel)
            .then(test::when(confirm, [&] {
                // The window's state is noted before "No" closes it; read after the script, it
                // would show a hidden window in either case.
                stayed = confirm->isVisible();
                confirm->no_but->click();
            }));
        v.main->clear_syom_button->click();
        QVERIFY(no_clear.done());
        QVERIFY(stayed);
        QCOMPARE(no_clear.seen()[1].text, QStringLiteral("Вы уверены?"));
        QVERIFY(!confirm->clear_confirmed);
        QVERIFY(!v.main->carrier_panel->clearing());
        QCOMPARE(v.lines().size(), 2);

        // Confirmed twice: the clear runs as a job; the list goes with the archives.
        test::modal_script clear;
        clear.then(test::when(confirm, [&] { QTimer::singleShot(0, confirm->yes_but, &QPushButton::click); }))
            .press(QMessageBox::Ok)
            .press(QMessageBox::Ok);
        // This click returns while the job is still running, which is why clearing() can be
        // checked at once. The result box comes later, from the event loop that
        // QTRY_VERIFY_WITH_TIMEOUT runs below.
        v.main->clear_syom_button->click();
        QVERIFY(v.main->carrier_panel->clearing());
        QVERIFY(!v.main->read_syom_button->isEnabled());
        // The line is the clear's: a download asked for meanwhile does not start.
        v.main->loadp->askbuttonClick();
        QCOMPARE(viewer_session().running(), acquire::operation::carrier_clear);
        QTRY_VERIFY_WITH_TIMEOUT(clear.done(), 20000);
        QCOMPARE(clear.seen()[2].text, QStringLiteral("Очистка выполнена успешно"));
        QVERIFY(v.lines().isEmpty());
        QVERIFY(v.main->carrier_panel->carrier_types().empty());
        QVERIFY(v.main->read_syom_button->isEnabled());

        // An empty list box alone would not prove that the carrier was cleared, so it is read
        // again. A carrier with 0 files must count as a good read, with no box.
        QVERIFY(read_and_wait(v.main));
        QVERIFY(v.main->syom_head_label->text().contains(QStringLiteral("Файлов: 0")));
        QVERIFY(v.lines().isEmpty());
        QVERIFY(v.main->close());
    }

    void a_refused_clear_says_so_and_keeps_the_list() {
        carrier_viewer v({"--carrier-types", "71", "--carrier-refuse-clear"});
        QVERIFY(v.main);
        QVERIFY(read_and_wait(v.main));
        Tsyom_format_form* confirm = app_windows().syom_format_form;
        test::modal_script clear;
        // The answers are the same as for a good clear. Only the third box differs: it carries the
        // communication error, and the one line in the list must still be there afterwards.
        clear.then(test::when(confirm, [&] { QTimer::singleShot(0, confirm->yes_but, &QPushButton::click); }))
            .press(QMessageBox::Ok)
            .press(QMessageBox::Ok);
        v.main->clear_syom_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(clear.done(), 20000);
        QVERIFY(clear.seen()[2].text.startsWith(QStringLiteral("Ошибка связи\n")));
        QCOMPARE(v.lines().size(), 1);
        QVERIFY(v.main->close());
    }
};

// The test class is declared in a .cpp file, so the moc output included below has to stay: it
// supplies the meta-object through which Qt Test finds the slots.
QTEST_MAIN(CarrierTest)
#include "carrier_qtest.moc"
