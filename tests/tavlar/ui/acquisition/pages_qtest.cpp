// The load and tuning pages driving a simulated meter: a direct download with
// its progress and the Parameters page, a break, a network download with its
// confirmation, and the configuration and clock commands with their boxes.
#include "gui_support.h"
#include "meter_pages.h"
#include "sim_process.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/download_page.h"
#include "ui/acquisition/stirform.h"
#include "ui/acquisition/tuning_texts.h"
#include "ui/common/controls.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimeZone>
#include <QtTest>

using namespace tavlar;
using test::choose_network;
using test::choose_speed;
using test::close_discarding;
using test::map_com1;

namespace {

// Values the progress bar took while the exchange ran.
QList<int> progress_while_busy(QProgressBar* bar) {
    // Waiting in 5 ms steps keeps the event loop running, so the exchange can report while the
    // loop watches. Equal neighbours are stored once. The list is empty if the session is already
    // idle, and it may lack the final 100, which can be set as the session goes idle; the caller
    // checks that value on the bar itself.
    QList<int> seen;
    while (viewer_session().busy()) {
        if (seen.isEmpty() || seen.back() != bar->value())
            seen << bar->value();
        QTest::qWait(5);
    }
    return seen;
}

} // namespace

// The tests that drive a meter create the sandbox, the simulator and the application in that
// order. Locals are destroyed in reverse, so the application goes first, while the simulated meter
// and the configuration folder still exist.
class PagesTest : public QObject {
    Q_OBJECT
  private slots:
    void direct_download_fills_the_parameters_page() {
        test::sandbox box;
        box.install();
        // The serial number given here is the one expected in serial_edit after the download,
        // which shows that the page was filled from the image and not from defaults.
        surel::test::sim_process sim({"--memory-code", "4", "--service-area", "--serial", "4321"});
        map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        choose_speed(main, QStringLiteral("57600"));
        // The session keeps an index and not the rate itself: 57600 is index 7.
        QCOMPARE(viewer_session().target().speed_index, uint8_t(7));

        QTest::mouseClick(main->askbutton, Qt::LeftButton);
        // Checked without waiting: the click itself must start the exchange and lock the controls,
        // so that a second press cannot start another one.
        QVERIFY(viewer_session().busy());
        QVERIFY(!main->askbutton->isEnabled());
        QVERIFY(!main->port_combo->isEnabled());
        QVERIFY(main->break_button->isEnabled());
        const QList<int> seen = progress_while_busy(main->recvprogrs);
        // At least one value strictly between 0 and 100 is required, so a bar that jumps straight
        // to the end fails, and so does an empty list. The sort check below then makes sure that
        // the bar did not fall back.
        QVERIFY2(std::any_of(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 100; }),
                 "the bar rises while the download runs");
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // The text is retried because it may be updated shortly after the session stops being
        // busy.
        QTRY_COMPARE(main->state_obmen_edit->text(), QStringLiteral("Задача выполнена"));
        QCOMPARE(main->recvprogrs->value(), 100);
        QVERIFY(main->askbutton->isEnabled());
        QVERIFY(!main->break_button->isEnabled());
        QVERIFY(program.document().archive_loaded());
        // The archive is now held but unsaved. That is why the test ends with close_discarding,
        // which answers the question about saving; a plain close would leave that box open.
        QVERIFY(!program.document().archive_saved());
        QVERIFY2(!viewer_session().image_waiting(), "the document took the image");

        QCOMPARE(main->serial_edit->text(), QStringLiteral("4321"));
        QVERIFY(!main->vtot_edit->text().isEmpty());
        QVERIFY(main->dtime_edit->text().contains(QLatin1Char('.')));
        QVERIFY(program.document().arc_present());
        QTRY_VERIFY(main->nestarc_button->isEnabled());
        QCOMPARE(main->memsize_edit->text(), QStringLiteral("128"));
        QVERIFY(close_discarding(main));
    }

    void break_stops_the_download() {
        test::sandbox box;
        box.install();
        // The break has to land between the first percent and the end of the download, so the
        // simulator runs paced and the speed is lower than in the test above.
        surel::test::sim_process sim({"--memory-code", "4", "--pace"});
        map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        choose_speed(main, QStringLiteral("19200"));
        QTest::mouseClick(main->askbutton, Qt::LeftButton);
        // Waiting for at least 1 percent makes sure that data is already flowing, so the break
        // hits a running transfer and not the opening of the link.
        QTRY_VERIFY_WITH_TIMEOUT(main->recvprogrs->value() >= 1, 20000);
        QTest::mouseClick(main->break_button, Qt::LeftButton);
        // Breaking has two stages. This text appears while the exchange winds down, and "Нет
        // связи" follows once the session is idle, so the order of these waits matters.
        QTRY_COMPARE(main->state_obmen_edit->text(), QStringLiteral("Разрываем связь"));
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 10000);
        QTRY_COMPARE(main->state_obmen_edit->text(), QStringLiteral("Нет связи"));
        // A partial image must be dropped: neither the document nor the session may hold one
        // afterwards.
        QVERIFY(!program.document().archive_loaded());
        QVERIFY(!viewer_session().image_waiting());
        QVERIFY(main->askbutton->isEnabled());
        // With no archive loaded there is nothing to save, so the window closes without a question
        // and no script is needed.
        QVERIFY(main->close());
    }

    void a_port_that_cannot_open_is_diagnosed_in_the_box() {
        test::sandbox box;
        box.install();
        // The device path does not exist, so opening the port fails before any meter is asked.
        map_com1(box, "/nonexistent");
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // The load page and the tuning page show the session's own text.
        for (QPushButton* button : {main->askbutton, main->rdescrs_button}) {
            // A new script for each button, so seen().front() is the box of that button's own
            // command.
            test::modal_script script;
            script.press(QMessageBox::Ok);
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(script.done(), 20000);
            QCOMPARE(script.seen().front().text, QStringLiteral("COM1 (/nonexistent): нет такого устройства\n"
                                                                "Проверьте: выбранный порт, подключен ли адаптер порта."));
            QVERIFY(!viewer_session().busy());
            QVERIFY(!program.document().archive_loaded());
        }
        QVERIFY(main->close());
    }

    void network_download_and_configuration_commands() {
        test::sandbox box;
        box.install();
        // The erase is stretched to 1.5 seconds, which leaves time to try closing the erase window
        // and to collect its progress labels.
        surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--erase-seconds", "1.5"});
        map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;

        // Without an address the panel asks for a device first.
        main->radio_connecttype->set_item_index(2);
        main->radio_connecttypeClick();
        {
            // The script is created before the click because the box it answers can open while the
            // click is still being handled.
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTest::mouseClick(main->askbutton, Qt::LeftButton);
            QTRY_VERIFY(script.done());
            QCOMPARE(script.seen().front().text, QStringLiteral("Выберите прибор в сети"));
            QVERIFY(!viewer_session().busy());
        }

        choose_network(main, 7, QStringLiteral("Котельная 7"));
        // Shared by the whole program, so it is set before the download starts, checked in the
        // session's target afterwards and put back to 0 so that the later commands and tests do
        // not run with it.
        shell().frame_retries = 2; // the environment window's setting travels with the download
        {
            test::modal_script script;
            script.press(QMessageBox::Yes);
            QTest::mouseClick(main->askbutton, Qt::LeftButton);
            QTRY_VERIFY(script.done());
            // The question names the device by the description from the panel, here "Котельная 7".
            QCOMPARE(script.seen().front().text, QStringLiteral("Загрузить архив Котельная 7"));
            QVERIFY(viewer_session().busy());
            QCOMPARE(main->state_obmen_edit->text(), QStringLiteral("Загрузка архива"));
        }
        {
            // A network image has no service area: one note that it holds no event ring.
            test::modal_script script;
            script.press(QMessageBox::Ok);
            // The box about the event ring can come up while this wait runs the event loop, so the
            // script has to exist before it. The second wait covers a box that opens after the
            // session went idle.
            QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 20000);
            QTRY_VERIFY(script.done());
        }
        QVERIFY(program.document().archive_loaded());
        QCOMPARE(viewer_session().target().net_address, uint8_t(7));
        QCOMPARE(viewer_session().target().retries, 2);
        shell().frame_retries = 0;
        // The simulated meter at address 7 reports serial number 10007, which is also the number
        // expected in the configuration texts below.
        QCOMPARE(main->serial_edit->text(), QStringLiteral("10007"));
        QCOMPARE(main->recvprogrs->value(), 100);

        // Read configuration: the page shows what the meter holds, and from where.
        auto* source = main->findChild<QLabel*>(QStringLiteral("config_source_label"));
        QVERIFY(source);
        QTRY_COMPARE(source->text(),
                     QStringLiteral("Конфигурация не прочитана из прибора: показаны значения по умолчанию"));
        // A value different from the meter's 12, so that the 12 found after the read must have
        // come from the meter.
        main->arc_sutmonth_edit->setValue(3);
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTest::mouseClick(main->rdescrs_button, Qt::LeftButton);
            QVERIFY(!main->rdescrs_button->isEnabled());
            QTRY_VERIFY(script.done());
            QCOMPARE(script.seen().front().text, QStringLiteral("Конфигурация прочитана успешно"));
            QCOMPARE(script.seen().front().title, QStringLiteral("!"));
        }
        QTRY_VERIFY(main->rdescrs_button->isEnabled());
        QCOMPARE(main->arc_sutmonth_edit->value(), 12);
        QTRY_VERIFY(source->text().startsWith(QStringLiteral("Конфигурация прочитана ")));
        QVERIFY2(source->text().endsWith(QStringLiteral(" из прибора: серийный номер 10007, сетевой адрес 7, порт COM1 \u2014 ") +
                                         QString::fromStdString(sim.pty_path())),
                 qPrintable(source->text()));

        // An edit that would overflow the memory is undone.
        main->arc_minhours_edit->setValue(9000);
        // The box goes back to the depth held in editable_descriptors(), so the page and the
        // descriptors agree again after the refused 9000. The warning label is hidden as well,
        // since nothing overflows any more.
        QCOMPARE(main->arc_minhours_edit->value(), int(editable_descriptors().min_depth));
        QVERIFY(main->arc_minhours_edit->value() < 9000);
        QVERIFY(main->arcperep_label->isHidden());

        // Write configuration: question, confirmation, erase window, result.
        main->arc_sutmonth_edit->setValue(10);
        main->arc_hourdays_edit->setValue(20);
        main->arc_minhours_edit->setValue(5);
        Tstirform* stir = app_windows().stirform;
        QList<QString> labels;
        {
            // The downloaded archive of this meter is not saved: written without saving it.
            test::modal_script script;
            // Three boxes in a fixed order: No declines saving the archive, the first Yes accepts
            // the list of operations, the second Yes confirms the erase of the named device. Only
            // then does the erase window open.
            script.press(QMessageBox::No).press(QMessageBox::Yes).press(QMessageBox::Yes);
            QTest::mouseClick(main->wdescrs_button, Qt::LeftButton);
            QTRY_VERIFY(script.done());
            QVERIFY(script.seen()[0].text.startsWith(QStringLiteral("Архив этого прибора загружен, но не сохранен")));
            QCOMPARE(script.seen()[1].title, QStringLiteral("Внимание !"));
            QVERIFY(script.seen()[1].text.startsWith(QStringLiteral("Сейчас будут произведены следующие операции:\r\n")));
            QCOMPARE(script.seen()[2].text, QStringLiteral("Стирание архива Котельная 7"));
            QTRY_VERIFY(stir->isVisible());
            // The OK button stays hidden until the erase has finished, so the window offers no way
            // to confirm an unfinished job.
            QVERIFY(stir->ok_button->isHidden());
            stir->close();
            QVERIFY2(stir->isVisible(), "the window stays while the erase runs");
        }
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            // Runs until the result box has been answered. The short waits let events through;
            // without them neither the labels nor the box could change.
            while (!script.done()) {
                if (labels.isEmpty() || labels.back() != stir->Label1->text())
                    labels << stir->Label1->text();
                QTest::qWait(10);
            }
            QCOMPARE(script.seen().front().text, QStringLiteral("Новая конфигурация записана"));
            QCOMPARE(script.seen().front().title, QStringLiteral("!!!"));
        }
        // A label such as "Выполнено: 40%" counts, while "Выполнено: 0%" does not, so the window
        // must have shown real progress between the start and the end.
        QVERIFY2(std::any_of(labels.begin(), labels.end(),
                             [](const QString& l) { return l.startsWith(QStringLiteral("Выполнено: ")) && l.endsWith('%') && l != QStringLiteral("Выполнено: 0%"); }),
                 qPrintable(labels.join(QLatin1Char('|'))));
        QCOMPARE(stir->Label1->text(), QStringLiteral("Стирание завершено"));
        QCOMPARE(stir->ProgressBar1->value(), 100);
        QVERIFY(!stir->ok_button->isHidden());
        // Once the erase is over the window can be dismissed, in contrast to the refused close()
        // above.
        QTest::mouseClick(stir->ok_button, Qt::LeftButton);
        QVERIFY(!stir->isVisible());
        QVERIFY(main->wdescrs_button->isEnabled());

        // The meter now reports the new depths.
        main->arc_sutmonth_edit->setValue(1);
        {
            test::modal_script script;
            script.press(QMessageBox::Ok);
            QTest::mouseClick(main->rdescrs_button, Qt::LeftButton);
            QTRY_VERIFY(script.done());
        }
        QTRY_COMPARE(main->arc_sutmonth_edit->value(), 10);
        QCOMPARE(main->arc_hourdays_edit->value(), 20);

        // Clock.
        {
            test::modal_script script;
            // Yes answers the question and OK closes the result box, so seen() holds the two texts
            // in that order.
            script.press(QMessageBox::Yes).press(QMessageBox::Ok);
            QTest::mouseClick(main->sinhrotime_button, Qt::LeftButton);
            QTRY_VERIFY(script.done());
            QCOMPARE(script.seen()[0].text, QStringLiteral("Записать дату и время в прибор ?"));
            QCOMPARE(script.seen()[0].title, QStringLiteral("??"));
            QCOMPARE(script.seen()[1].text, QStringLiteral("Дата и время записаны успешно"));
        }
        QTRY_VERIFY(main->sinhrotime_button->isEnabled());
        // The time itself varies from run to run, so only its shape is checked. The pattern is not
        // anchored at the end, so a zone name after the seconds is accepted.
        static const QRegularExpression russian_clock(
            QStringLiteral("^\\d{1,2} (января|февраля|марта|апреля|мая|июня|июля|августа|сентября|октября|ноября|декабря) "
                           "\\d{4}, \\d\\d:\\d\\d:\\d\\d"));
        QVERIFY2(russian_clock.match(main->sihrotime_time_label->text()).hasMatch(),
                 qPrintable(main->sihrotime_time_label->text()));
        // The network archive was never saved, so closing brings up the question again.
        QVERIFY(close_discarding(main));
    }

    void tuning_texts_follow_the_language() {
        // A fixed moment in UTC keeps the expected texts independent of the clock and time zone of
        // the machine. The last argument of the text functions is the language: 0 is Russian, 1 is
        // English.
        const QDateTime when(QDate(2026, 12, 16), QTime(20, 1, 14), QTimeZone::utc());
        QCOMPARE(tuning_clock_text(when, 0), QStringLiteral("16 декабря 2026, 20:01:14 UTC"));
        QCOMPARE(tuning_clock_text(when, 1), QStringLiteral("16 December 2026, 20:01:14 UTC"));
        // A serial number of -1 is shown as unknown, and with the network flag false the text says
        // "direct line" and leaves out the address 0.
        const config_source written{config_source::kind::written, {QStringLiteral("COM2 \u2014 /dev/ttyUSB0"), false, 0},
                                    -1, when};
        QCOMPARE(config_source_text(written, 1),
                 QStringLiteral("Configuration written at 16.12.2026 20:01:14 to the meter: serial number unknown, "
                                "direct line, port COM2 \u2014 /dev/ttyUSB0"));
        const meter_place networked{QStringLiteral("COM1 \u2014 /dev/ttyS0"), true, 7};
        QCOMPARE(meter_text(networked, 10007, 0),
                 QStringLiteral("серийный номер 10007, сетевой адрес 7, порт COM1 \u2014 /dev/ttyS0"));
        // A serial number of 0 reads as unknown too, just like the -1 above.
        QCOMPARE(meter_text({QStringLiteral("COM2"), false, 0}, 0, 1),
                 QStringLiteral("serial number unknown, direct line, port COM2"));
        // A default config_source means that nothing was read yet, so the text speaks of defaults
        // and names no meter or time.
        QCOMPARE(config_source_text({}, 1), QStringLiteral("The configuration was not read from a meter: defaults are shown"));
    }

    void failed_read_shows_its_error() {
        test::sandbox box;
        box.install();
        // The meter answers, but with wrong checksums, so the command fails in the exchange and
        // not when the port is opened.
        surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--bad-crc"});
        map_com1(box, sim.pty_path());
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        choose_network(main, 7, QString());
        test::modal_script script;
        script.press(QMessageBox::Ok);
        QTest::mouseClick(main->rdescrs_button, Qt::LeftButton);
        QTRY_VERIFY(script.done());
        // The message first, then where the meter was asked and what to check.
        const QStringList lines = script.seen().front().text.split(QLatin1Char('\n'));
        // The box has exactly three lines, so a diagnosis that is missing or added twice shows up
        // here before the lines are compared.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Ошибка контрольной суммы"));
        // This test chooses no speed, yet the box must state the one in use, 9600, together with
        // the port, the kind of link and the address.
        QCOMPARE(lines[1], QStringLiteral("Порт COM1 (%1), 9600 бит/с, сеть RS-485, адрес прибора 7.")
                               .arg(QString::fromStdString(sim.pty_path())));
        QVERIFY(lines[2].startsWith(QStringLiteral("Проверьте: кабель и разъемы")));
        QCOMPARE(script.seen().front().title, QStringLiteral("ERROR"));
        // A failed read must free the button again, so that the user can retry after checking the
        // cable.
        QTRY_VERIFY(main->rdescrs_button->isEnabled());
        QVERIFY(main->close());
    }
};

QTEST_MAIN(PagesTest)
#include "pages_qtest.moc"
