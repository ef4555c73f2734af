// The main window after each outcome that changes the held archive: a download
// that fails after an earlier one succeeded, a download whose descriptors
// fail their check, a new download over an unsaved one (asked first), saves
// and downloads one after another, and an archive file the library refuses. Caption, pages,
// graph, buttons, display-parameters window, status line and the closing
// question must tell the same story as the document.
#include "archive_fixture.h"
#include "gui_support.h"
#include "sim_process.h"

#include "ui/acquisition/acq_state.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"
#include "ui/viewing/graph_page.h"
#include "ui/viewing/param_form.h"

#include "surelcom.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace tavlar;

namespace {

struct window : test::program_window {
    Tparam_form* params = app_windows().param_form;
    QString status() const { return main->status_label->text(); }
};

// An image as a download leaves it in a slot: serial 555, one memory unit.
uint8_t downloaded_slot() {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.serial = 555;
    return surel::test::image_slot(s5sim::render(s5sim::make_model(o)), 1, 1);
}

// A simulated meter (serial 4321) on COM1 for the window's downloads.
struct meter_on_com1 {
    surel::test::sim_process sim{{"--memory-code", "1", "--service-area", "--serial", "4321"}};
    meter_on_com1() { s5_map_port_device(0, sim.pty_path().c_str()); }
    ~meter_on_com1() { s5_map_port_device(0, nullptr); }
};

// Shows an archive, then checks the window shows one.
void expect_archive_shown(window& w) {
    QVERIFY(w.doc().arc_present());
    QVERIFY(!w.main->RichEd->toPlainText().isEmpty());
    QVERIFY(!w.main->vtot_edit->text().isEmpty());
    QVERIFY(w.main->graph_panel->has_archive());
    QTRY_VERIFY(w.main->nestarc_button->isEnabled());
    QTRY_VERIFY(w.params->isVisible());
    QVERIFY(!w.status().isEmpty());
}

// Nothing of any archive is left anywhere, and nothing is offered for saving.
void expect_no_archive(window& w) {
    QVERIFY(!w.doc().archive_loaded());
    QCOMPARE(w.doc().slot(), no_slot);
    QCOMPARE(w.doc().origin(), archive_origin::none);
    QCOMPARE(w.main->windowTitle(), w.main->caption_for(QString(), w.main->width()));
    QVERIFY2(w.status().isEmpty(), qPrintable(w.status()));
    for (QLineEdit* field : {w.main->vtot_edit, w.main->dtime_edit, w.main->timenar_edit, w.main->sreda_edit})
        QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
    QVERIFY(w.main->RichEd->toPlainText().isEmpty());
    QVERIFY(!w.main->graph_panel->has_archive());
    QTRY_VERIFY(!w.main->nestarc_button->isEnabled());
    QTRY_VERIFY(!w.main->parotobr_button->isEnabled());
    QTRY_VERIFY(!w.params->isVisible());

    test::modal_script refused;
    refused.press(QMessageBox::Ok);
    w.main->pagecontrol1->setCurrentWidget(w.main->report_sheet);
    QVERIFY(refused.done());
    QCOMPARE(refused.seen().at(0).text, QStringLiteral("Нет данных из архива"));
    QCOMPARE(w.main->pagecontrol1->currentWidget(), w.main->load_page);

    test::modal_script nothing;
    nothing.press(QMessageBox::Ok);
    w.main->speedsaveas->click();
    QVERIFY(nothing.done());
    QCOMPARE(nothing.seen().at(0).text, QStringLiteral("Нечего сохранять"));

    // Ctrl+Q closes at once: no question about an archive nobody sees.
    test::modal_script question;
    question.press(QMessageBox::Cancel);
    w.main->exit_item->trigger();
    QVERIFY2(question.seen().empty(), "closing asked to save");
    QVERIFY(!w.main->isVisible());
}

} // namespace

class ArchiveOutcomesTest : public QObject {
    Q_OBJECT
  private slots:
    void a_failed_download_after_a_success_leaves_no_archive() {
        window w;
        auto sim = std::make_unique<surel::test::sim_process>(
            std::vector<std::string>{"--memory-code", "1", "--service-area", "--serial", "4321"});
        s5_map_port_device(0, sim->pty_path().c_str());
        w.main->port_combo->setEditText(QStringLiteral("COM1"));
        w.main->port_comboChange();
        w.main->askbutton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 30000);
        QCOMPARE(w.doc().serial(), 4321);
        expect_archive_shown(w);
        QVERIFY(w.status().startsWith(QStringLiteral("Архив из прибора; серийный номер 4321")));

        sim.reset(); // the meter is gone
        w.main->pagecontrol1->setCurrentWidget(w.main->load_page); // where the button is
        // The unsaved archive is let go; the port's device is gone with the
        // meter: the failure is told in a box.
        test::modal_script failure;
        failure.press(QMessageBox::No).press(QMessageBox::Ok);
        w.main->askbutton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(failure.done(), 10000);
        QCOMPARE(w.main->serial_edit->text(), QStringLiteral("неизвестен"));
        expect_no_archive(w);
        s5_map_port_device(0, nullptr);
    }

    void descriptors_failing_after_a_download_keep_no_old_model() {
        window w;
        w.main->take_downloaded_slot(downloaded_slot());
        expect_archive_shown(w);

        // The next download's image has a damaged descriptor: its boxes, and
        // the window shows that image (not saved, no model), nothing of the old.
        s5sim::image_builder broken(1, true);
        broken.put_group(128, std::vector<uint8_t>{0, 0, 0, 1, 0, 0});
        broken.put(135, std::vector<uint8_t>{1, 2, 3});
        const uint8_t slot = surel::test::image_slot(broken.blocks(), 1, 1);
        test::modal_script boxes;
        boxes.press(QMessageBox::Ok).press(QMessageBox::Ok);
        w.main->pagecontrol1->setCurrentWidget(w.main->load_page);
        w.main->take_downloaded_slot(slot);
        QVERIFY(boxes.done());
        QCOMPARE(boxes.seen().at(1).text, QStringLiteral("Ошибка контрольной суммы-1"));
        QCOMPARE(w.doc().slot(), slot);
        QVERIFY(!w.doc().arc_present());
        QCOMPARE(w.status(), QStringLiteral("Архив из прибора"));
        QCOMPARE(w.main->serial_edit->text(), QStringLiteral("неизвестен"));
        QVERIFY(w.main->vtot_edit->text().isEmpty());
        QVERIFY(w.main->RichEd->toPlainText().isEmpty());
        QVERIFY(!w.main->graph_panel->has_archive());
        QTRY_VERIFY(!w.main->nestarc_button->isEnabled());
        QTRY_VERIFY(!w.params->isVisible());

        // What closing offers to save is that image: Save writes its slot.
        const QString copy = w.box.home() + QStringLiteral("/broken.ss5");
        test::modal_script ask;
        ask.press(QMessageBox::Yes).then(test::pick_file(copy));
        QVERIFY(w.main->close());
        QVERIFY(ask.done());
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const QByteArray image(reinterpret_cast<const char*>(broken.blocks().data()), int(broken.blocks().size()));
        QVERIFY(bytes.mid(S5_BLOCK_SIZE, image.size()) == image);
    }

    void a_new_download_asks_about_an_unsaved_downloaded_archive() {
        window w;
        meter_on_com1 meter;
        w.main->take_downloaded_slot(downloaded_slot());
        w.main->pagecontrol1->setCurrentWidget(w.main->load_page);
        const uint8_t held = w.doc().slot();

        // Cancel: the archive stays and nothing starts.
        test::modal_script cancel;
        cancel.press(QMessageBox::Cancel);
        w.main->askbutton->click();
        QVERIFY(cancel.done());
        QCOMPARE(cancel.seen()[0].text, QStringLiteral("Сохранить загруженный архив перед новой загрузкой?"));
        QCOMPARE(cancel.seen()[0].title, QStringLiteral("Архив не сохранен"));
        QVERIFY(!viewer_session().busy());
        QCOMPARE(w.doc().slot(), held);
        QCOMPARE(w.doc().serial(), 555);
        QVERIFY(!w.doc().archive_saved());

        // No: it is let go and the download brings the meter's archive.
        test::modal_script discard;
        discard.press(QMessageBox::No);
        w.main->askbutton->click();
        QVERIFY(discard.done());
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 30000);
        QCOMPARE(w.doc().serial(), 4321);
        QVERIFY(!w.doc().archive_saved());

        // Yes: "Save as" first (asked again after a cancelled dialog), then the download.
        const QString kept = w.box.home() + QStringLiteral("/Kept.ss5");
        w.main->pagecontrol1->setCurrentWidget(w.main->load_page);
        test::modal_script save;
        save.press(QMessageBox::Yes).reject().press(QMessageBox::Yes).then(test::pick_file(kept));
        w.main->askbutton->click();
        QVERIFY(save.done());
        QCOMPARE(save.seen()[2].text, save.seen()[0].text);
        QVERIFY(QFile::exists(kept));
        QVERIFY(viewer_session().busy());
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 30000);
        QCOMPARE(w.doc().origin(), archive_origin::device);
        QVERIFY(!w.doc().archive_saved());

        test::modal_script closing;
        closing.press(QMessageBox::No);
        QVERIFY(w.main->close());
    }

    void caption_and_status_line_follow_each_save_and_download() {
        window w;
        meter_on_com1 meter;
        w.main->take_downloaded_slot(downloaded_slot());
        const QString caption_without_file = w.main->caption_for(QString(), w.main->width());
        QCOMPARE(w.main->windowTitle(), caption_without_file);
        QVERIFY(w.status().startsWith(QStringLiteral("Архив из прибора; серийный номер 555")));

        // Each "Save as" names its own file, in the case it was written.
        const QString folder = w.box.home() + QStringLiteral("/Boiler_House");
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : {QStringLiteral("Meter_A.ss5"), QStringLiteral("Meter_B.ss5")}) {
            const QString path = folder + QLatin1Char('/') + name;
            test::modal_script dialog;
            dialog.then(test::pick_file(path));
            w.main->speedsaveas->click();
            QVERIFY(dialog.done());
            QVERIFY(QFile::exists(path));
            QVERIFY2(w.main->windowTitle().endsWith(QLatin1Char('/') + name), // a long path is cut at its start
                     qPrintable(w.main->windowTitle()));
            QVERIFY2(w.status().startsWith(QStringLiteral("Архив из файла ") + path + QStringLiteral("; ")),
                     qPrintable(w.status()));
        }

        // A download names no file any more: the archive is the meter's.
        w.main->pagecontrol1->setCurrentWidget(w.main->load_page);
        w.main->askbutton->click(); // saved: nothing to ask
        QTRY_VERIFY_WITH_TIMEOUT(!viewer_session().busy(), 30000);
        QCOMPARE(w.doc().serial(), 4321);
        QCOMPARE(w.main->windowTitle(), caption_without_file);
        QVERIFY2(w.status().startsWith(QStringLiteral("Архив из прибора; серийный номер 4321")), qPrintable(w.status()));

        test::modal_script closing;
        closing.press(QMessageBox::No);
        QVERIFY(w.main->close());
    }

    void a_refused_file_leaves_no_archive() {
        window w;
        w.main->take_downloaded_slot(downloaded_slot());
        expect_archive_shown(w);
        QVERIFY(!w.doc().archive_saved());

        const QString text = test::not_an_archive(w.box.home() + QStringLiteral("/text.ss5"));
        // The library says why; the Report page on view then turns back.
        test::modal_script boxes;
        boxes.press(QMessageBox::Ok).press(QMessageBox::Ok);
        w.main->open_archive_file(text);
        QVERIFY(boxes.done());
        QCOMPARE(boxes.seen().at(1).text, QStringLiteral("Нет данных из архива"));
        QCOMPARE(w.main->pagecontrol1->currentWidget(), w.main->load_page);
        expect_no_archive(w);
    }
};

QTEST_MAIN(ArchiveOutcomesTest)
#include "archive_outcomes_qtest.moc"
