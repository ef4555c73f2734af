// The configuration write against a simulated RS-485 meter: what is asked
// before the meter is erased, and how an erase that does not finish ends
// (broken off, stalled, the program asked to close meanwhile).
#include "gui_support.h"
#include "meter_pages.h"
#include "sim_process.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/stirform.h"
#include "ui/acquisition/tuning_page.h"
#include "ui/shell/mainun.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>

using namespace tavlar;

namespace {

const QString kNotReadHere = QStringLiteral("Конфигурация этого прибора не прочитана в этом сеансе");
const QString kDownloadFirst = QStringLiteral("Архив этого прибора не загружен и не сохранен");
const QString kWriteQuestion = QStringLiteral("Сейчас будут произведены следующие операции:\r\n");
const QString kErasedNotConfigured = QStringLiteral("архивы прибора стерты или стерты частично");

// Reads the meter's configuration onto the page, answering its box.
void read_configuration(Tmainform* main) {
    test::modal_script script;
    script.press(QMessageBox::Ok);
    main->rdescrs_button->click();
    QTRY_VERIFY_WITH_TIMEOUT(script.done(), 20000);
    QCOMPARE(script.seen().front().text, QStringLiteral("Конфигурация прочитана успешно"));
    QTRY_VERIFY(!viewer_session().busy());
}

// Presses the write button and goes on without the download, confirming the erase.
void start_write(Tmainform* main) {
    test::modal_script script;
    script.press(QMessageBox::No).press(QMessageBox::Yes);
    main->wdescrs_button->click();
    QTRY_VERIFY(script.done());
    QVERIFY(script.seen()[0].text.startsWith(kDownloadFirst));
    QVERIFY(script.seen()[1].text.startsWith(kWriteQuestion));
    QTRY_VERIFY_WITH_TIMEOUT(app_windows().stirform->isVisible(), 10000);
}

// What the question box offered and what Return did.
struct returned_box {
    QString text;
    bool no_is_default = false;
};

// Presses Return in the next message box, as a user who does not read it.
test::modal_script::step press_return(returned_box& seen) {
    return [&seen](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        seen.text = box->text();
        seen.no_is_default = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return);
        return true;
    };
}

} // namespace

class EraseTest : public QObject {
    Q_OBJECT
  private slots:
    void questions_before_the_erase() {
        test::sandbox box;
        box.install();
        surel::test::sim_process sim({"--mode", "network", "--addresses", "7,8", "--erase-steps", "2"});
        test::map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->pagecontrol1->setCurrentWidget(main->nastr_sheet);
        test::choose_network(main, 7, QString(), 10007);

        // A fresh page holds placeholder values: nothing is written from it.
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            main->wdescrs_button->click();
            QTRY_VERIFY(script.done());
            QVERIFY2(script.seen().front().text.startsWith(kNotReadHere), qPrintable(script.seen().front().text));
            QVERIFY(!viewer_session().busy());
        }

        read_configuration(main);
        const QString port = QStringLiteral("порт COM1 \u2014 ") + QString::fromStdString(sim.pty_path());
        // The page and the status line name the meter whose configuration is shown.
        auto* status = main->statusBar()->findChild<QLabel*>(QStringLiteral("status_label"));
        QTRY_COMPARE(status->text(), QStringLiteral("Прибор: серийный номер 10007, сетевой адрес 7, ") + port);
        auto* source = main->findChild<QLabel*>(QStringLiteral("config_source_label"));
        QTRY_VERIFY2(source->text().endsWith(QStringLiteral(": серийный номер 10007, сетевой адрес 7, ") + port),
                     qPrintable(source->text()));

        // No archive of this meter is held: the download is offered first;
        // the erase question names the meter and Return answers No.
        returned_box question;
        {
            test::modal_script script;
            script.press(QMessageBox::No).then(press_return(question));
            main->wdescrs_button->click();
            QTRY_VERIFY(script.done());
            QVERIFY(script.seen()[0].text.startsWith(kDownloadFirst));
            QCOMPARE(script.seen()[1].title, QStringLiteral("Внимание !"));
        }
        QVERIFY(question.no_is_default);
        QVERIFY(question.text.startsWith(kWriteQuestion));
        QVERIFY2(question.text.endsWith(QStringLiteral("\r\nПрибор: серийный номер 10007, сетевой адрес 7,\r\n") + port),
                 qPrintable(question.text));
        QTest::qWait(200);
        QVERIFY2(!viewer_session().busy() && app_windows().stirform->isHidden(), "Return did not erase the meter");

        // Another meter on the line: its configuration was not read.
        test::choose_network(main, 8, QString());
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            main->wdescrs_button->click();
            QTRY_VERIFY(script.done());
            QVERIFY(script.seen().front().text.startsWith(kNotReadHere));
        }

        // Back on meter 7, Yes to the offer downloads its archive instead of writing.
        test::choose_network(main, 7, QString(), 10007);
        {
            test::modal_script script;
            script.press(QMessageBox::Yes).press(QMessageBox::Ok);
            main->wdescrs_button->click();
            QTRY_VERIFY(script.seen().size() >= 1);
            QCOMPARE(main->pagecontrol1->currentWidget(), main->load_page);
            QTRY_VERIFY_WITH_TIMEOUT(script.done(), 30000); // the network image's event-ring box
        }
        QTRY_VERIFY(!viewer_session().busy());
        QVERIFY(program.document().archive_loaded());
        QCOMPARE(viewer_session().last(), acquire::operation::network_download);

        // Now the archive is this meter's but not saved: saving is offered; Cancel writes nothing.
        main->pagecontrol1->setCurrentWidget(main->nastr_sheet);
        {
            test::modal_script script;
            script.press(QMessageBox::Cancel);
            main->wdescrs_button->click();
            QTRY_VERIFY(script.done());
            QVERIFY(script.seen().front().text.startsWith(QStringLiteral("Архив этого прибора загружен, но не сохранен")));
        }
        QVERIFY(!viewer_session().busy());

        // The configuration of meter 8 beside the archive of meter 10007: the
        // status line names meter 8 only, whose serial number is not known.
        test::choose_network(main, 8, QString());
        read_configuration(main);
        QTRY_COMPARE(status->text(), QStringLiteral("Прибор: серийный номер неизвестен, сетевой адрес 8, ") + port);
        QVERIFY(!source->text().contains(QStringLiteral("10007")));
        main->pagecontrol1->setCurrentWidget(main->load_page);
        QVERIFY(status->text().contains(QStringLiteral("10007"))); // the held archive's line again
        QVERIFY(test::close_discarding(main));
    }

    void an_erase_that_does_not_finish() {
        test::sandbox box;
        box.install();
        surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--erase-stuck"});
        test::map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->pagecontrol1->setCurrentWidget(main->nastr_sheet);
        test::choose_network(main, 7, QString());
        read_configuration(main);
        Tstirform* stir = app_windows().stirform;

        // While the meter erases: the erase window holds the main window, the
        // load button is off, the state line says what happens, closing is refused.
        start_write(main);
        QCOMPARE(stir->parentWidget(), static_cast<QWidget*>(main));
        QCOMPARE(stir->windowModality(), Qt::WindowModal);
        QTRY_COMPARE(main->state_obmen_edit->text(), QStringLiteral("Стирание архива"));
        QVERIFY(!main->askbutton->isEnabled());
        QCOMPARE(main->exit_item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            main->exit_item->trigger();
            QTRY_VERIFY(script.done());
            QVERIFY(script.seen().front().text.startsWith(QStringLiteral("Идет стирание архива. Подождите ...\r\n")));
        }
        QVERIFY(main->isVisible());
        {
            // The key itself, pressed on the main window: the program stays (a refusal box, if any, is answered).
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
            QTest::qWait(300);
        }
        QVERIFY(main->isVisible());
        QVERIFY(stir->isVisible());
        QVERIFY(viewer_session().busy());
        QVERIFY(main->state_obmen_edit->text() != QStringLiteral("Задача выполнена"));

        // "Break": the box says the meter is left erased and not configured.
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTest::mouseClick(stir->break_button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(script.done(), 10000);
            QCOMPARE(script.seen().front().text,
                     QStringLiteral("Стирание прервано: архивы прибора стерты или стерты частично, новая конфигурация не "
                                    "записана. Запишите конфигурацию снова, прежде чем прибор продолжит работу."));
            QCOMPARE(script.seen().front().title, QStringLiteral("ERROR"));
        }
        QVERIFY(stir->isHidden());
        QVERIFY(main->wdescrs_button->isEnabled());
        QTRY_VERIFY(main->askbutton->isEnabled());

        // A meter that stops progressing: the exchange error first, then what is left.
        main->tunep->set_write_options({std::chrono::milliseconds(100), std::chrono::milliseconds(800)});
        start_write(main);
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTRY_VERIFY_WITH_TIMEOUT(script.done(), 10000);
            const QString text = script.seen().front().text;
            QVERIFY2(text.startsWith(QStringLiteral("Ошибка операции обмена\r\nПрибор больше минуты не сообщает о ходе "
                                                    "стирания: ") + kErasedNotConfigured),
                     qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("запишите конфигурацию снова.")), qPrintable(text));
            // Where the meter was asked follows, as in every failure box.
            QVERIFY2(text.contains(QStringLiteral("адрес прибора 7")), qPrintable(text));
        }
        QVERIFY(stir->isHidden());
        QVERIFY(main->close());
    }
};

QTEST_MAIN(EraseTest)
#include "erase_qtest.moc"
