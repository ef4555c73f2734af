// A download that fails against the simulated meter ends in one box: the
// message of the failure first, then what it means, where the meter was asked
// and what to check; the progress bar goes back to 0. A good download of an
// image without the event ring shows a plain note and everything else.
#include "gui_support.h"
#include "sim_process.h"

#include "ui/acquisition/acq_state.h"
#include "ui/common/controls.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"
#include "ui/viewing/param_form.h"

#include "surelcom.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace tavlar;

namespace {

// The values are positions in the connection radio group, since choose() passes them to
// set_item_index(). Position 1 is left out: it is the carrier, which has its own tests.
enum connection { direct = 0, network = 2 };

// The viewer with COM1 leading to a simulator started with `args`.
struct viewer_on_sim {
    // sim and w are already built when the body runs, so the port is mapped after the program
    // window exists but before a test can start a download. Port 0 is COM1.
    explicit viewer_on_sim(const QStringList& args) : sim(std_args(args)) {
        s5_map_port_device(0, sim.pty_path().c_str());
    }
    // The mapping belongs to the process, not to this object, so it is taken back for the next
    // test. The body runs before w and sim are destroyed.
    ~viewer_on_sim() { s5_map_port_device(0, nullptr); }
    static std::vector<std::string> std_args(const QStringList& args) {
        std::vector<std::string> out;
        for (const QString& a : args)
            out.push_back(a.toStdString());
        return out;
    }
    // The RS-485 panel with address 7 typed in (no description: nothing to confirm).
    void choose(connection kind) {
        Tmainform* main = w.main;
        main->radio_connecttype->set_item_index(kind);
        main->radio_connecttypeClick();
        if (kind == network) {
            // The address goes straight into the field, past the input window. The description is
            // emptied because a device with one would bring up a confirmation that the script does
            // not expect.
            main->netnum_485_edit->setText(QStringLiteral("7"));
            main->netnum_485_edit->show();
            main->descr_485_edit->clear();
        }
    }
    surel::test::sim_process sim;
    test::program_window w;
};

} // namespace

class DownloadFailuresTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this first and then runs the test of the same name once for each row. The
    // column names must match the QFETCH names there.
    void a_failed_download_says_what_to_check_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected"); // "%1" stands for the simulator's device
        // "%1" is left open because the simulator's device path is known only after it has
        // started, which happens in the test itself.
        const QString direct_place = QStringLiteral("Порт COM1 (%1), 9600 бит/с, прямое соединение.\n");
        const QString net_place = QStringLiteral("Порт COM1 (%1), 9600 бит/с, сеть RS-485, адрес прибора 7.\n");
        QTest::newRow("silent meter") << QStringList{"--silent"} << int(direct) << false
                                      << QStringLiteral("Нет ответа на запрос\n") + direct_place +
                                             QStringLiteral("Проверьте: питание прибора, кабель и разъемы, выбранный порт.");
        // The line goes dead after many blocks have arrived, so this row gives a receive error and
        // not "no answer", and its progress can be checked as well.
        QTest::newRow("line dead mid-download")
            << QStringList{"--memory-code", "1", "--die-after-block", "490"} << int(direct) << false
            << QStringLiteral("Ошибка при приеме\n") + direct_place +
                   QStringLiteral("Проверьте: кабель и разъемы, помехи на линии (попробуйте меньшую скорость).");
        // The simulator's address 7 is the one that choose() types in; with another number the
        // request would not reach a matching meter.
        QTest::newRow("Modbus exception")
            << QStringList{"--mode", "network", "--addresses", "7", "--exception", "4"} << int(network) << false
            << QStringLiteral("Ошибка MODBUS № 4\nИсключение Modbus 4: отказ прибора.\n") + net_place +
                   QStringLiteral("Проверьте: исправность прибора (обратитесь в сервисную службу).");
        QTest::newRow("Modbus exception, English")
            << QStringList{"--mode", "network", "--addresses", "7", "--exception", "2"} << int(network) << true
            << QStringLiteral("MODBUS error № 2\nModbus exception 2: illegal data address.\n"
                              "Port COM1 (%1), 9600 bit/s, RS-485 network, meter address 7.\n"
                              "Check: the meter's network address.");
        // The meter answers as 8 to a request for 7, so an answer does arrive and must be refused
        // for its address.
        QTest::newRow("another address answers")
            << QStringList{"--mode", "network", "--addresses", "7", "--wrong-address"} << int(network) << false
            << QStringLiteral("Несоответствие сетевого адреса\nОтветил прибор с адресом 8, а не 7.\n") + net_place +
                   QStringLiteral("Проверьте: сетевой адрес прибора, нет ли другого прибора с тем же адресом.");
    }

    void a_failed_download_says_what_to_check() {
        QFETCH(QStringList, sim);
        QFETCH(int, kind);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        viewer_on_sim v(sim);
        Tmainform* main = v.w.main;
        if (english)
            main->englang_itemClick();
        v.choose(connection(kind));

        // The highest value the bar took, and its value while the box was up.
        int highest = 0, under_box = -1;
        // under_box starts at -1 so that a box that was never reached is not mistaken for a bar at
        // 0.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { highest = std::max(highest, main->recvprogrs->value()); });
        // The bar is back at 0 when the box appears, so its highest value can only be caught by
        // sampling during the download, here every 2 ms.
        watch.start(2);
        test::modal_script box;
        box.then([&](QWidget* w) {
            auto* shown = qobject_cast<QMessageBox*>(w);
            if (!shown)
                return false;
            // The value is read before OK is clicked: the bar must be reset before the message is
            // shown, not after it is answered.
            under_box = main->recvprogrs->value();
            shown->button(QMessageBox::Ok)->click();
            return true;
        });
        main->askbutton->click();
        QTRY_VERIFY_WITH_TIMEOUT(box.done(), 30000);
        QCOMPARE(box.seen().size(), size_t(1));
        QCOMPARE(box.seen()[0].text, expected.arg(QString::fromStdString(v.sim.pty_path())));
        QCOMPARE(box.seen()[0].title, QStringLiteral("ERROR"));
        QCOMPARE(box.seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(under_box, 0);
        QCOMPARE(main->recvprogrs->value(), 0);
        // The tag is compared as text with the row's name above. Renaming the row alone would drop
        // this check without a failure.
        if (QString(QTest::currentDataTag()) == QLatin1String("line dead mid-download"))
            QVERIFY2(highest >= 40, qPrintable(QString::number(highest))); // it had come a long way
        // Nothing of the partial data may be taken as an archive, and the button must work again
        // so that the user can retry. No script is needed for closing, as there is nothing to
        // save.
        QVERIFY(!v.w.doc().archive_loaded());
        QVERIFY(main->askbutton->isEnabled());
        if (english)
            main->ruslang_itemClick();
        QVERIFY(main->close());
    }

    void a_download_without_the_event_ring_is_a_good_one() {
        // Leaving out --service-area gives an image without the event ring, which counts as a good
        // download with an empty event list.
        viewer_on_sim v({"--memory-code", "1", "--serial", "2024"}); // no service area
        Tmainform* main = v.w.main;
        test::modal_script note;
        note.press(QMessageBox::Ok);
        main->askbutton->click();
        QTRY_VERIFY_WITH_TIMEOUT(note.done(), 30000);
        QCOMPARE(note.seen().size(), size_t(1));
        QCOMPARE(note.seen()[0].text,
                 QStringLiteral("В этом архиве нет кольца нештатных ситуаций (служебной области): список нештатных "
                                "ситуаций пуст."));
        QCOMPARE(note.seen()[0].title, QStringLiteral("!"));
        QCOMPARE(note.seen()[0].icon, QMessageBox::Information);
        // The rest of the refresh: model, report, parameters, buttons and the display parameters.
        archive_document& doc = v.w.doc();
        QVERIFY(doc.arc_present());
        QVERIFY(doc.archive().events.empty());
        QCOMPARE(main->serial_edit->text(), QStringLiteral("2024"));
        QCOMPARE(main->pagecontrol1->currentWidget(), main->report_sheet);
        QVERIFY(!main->RichEd->toPlainText().isEmpty());
        // The button and the parameter window are waited for, since they may become ready only
        // after the note has been answered.
        QTRY_VERIFY(main->nestarc_button->isEnabled());
        QTRY_VERIFY(app_windows().param_form->isVisible());
        // A good download leaves the bar at 100, whereas a failed one puts it back to 0.
        QCOMPARE(main->recvprogrs->value(), 100);
        test::modal_script discard;
        // The archive counts as loaded but unsaved, so closing asks about it; No gives it up and
        // lets the window close.
        discard.press(QMessageBox::No);
        QVERIFY(main->close());
        QVERIFY(discard.done());
    }
};

QTEST_MAIN(DownloadFailuresTest)
#include "download_failures_qtest.moc"
