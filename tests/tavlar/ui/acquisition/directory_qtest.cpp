// The device directory's windows: the device list with its filter, adding,
// editing and removing, the properties window with its rules, and the device
// controls of the main window (RS-485 choice, serial number and description).
#include "gui_support.h"
#include "modal_steps.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/device_choice.h"
#include "ui/acquisition/dlist_form.h"
#include "ui/acquisition/prib_prop_form.h"
#include "acquire/pribdb.h"
#include "ui/common/controls.h"
#include "ui/common/fit_client.h"
#include "base/strings.h"
#include "ui/common/shell_state.h"
#include "ui/acquisition/download_page.h"
#include "ui/shell/mainun.h"
#include "sim_process.h"

#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace tavlar;
namespace dir = tavlar::directory;

namespace {

// Writes straight into the settings, past the rules of the properties window. That is how a test
// can store an address such as 150, which the windows would not accept. The sandbox must be
// installed first, so that the key is made inside it.
void add_device(int32_t serial, int32_t netnum, const char* phone, const char* descr) {
    auto key = settings::reg_key::open(settings::hive::local_machine,
                                       std::string(settings::settings_key) + "\\" + dir::device_key_name(serial), true);
    key->write_integer("netnum", netnum);
    // "-" is the stored form of "no telephone"; a device with it does not count as a modem device
    // in the list filter.
    key->write_string("telef", phone);
    key->write_string("descr", descr);
}

// A cell without an item gives an empty string, so the result has one element per row and a null
// item is not followed. An empty directory, which keeps one blank row, would give a single empty
// string.
QStringList column(QTableWidget* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

// The list window opened by a click, with a script answering what it opens.
struct list_fixture {
    // list is handed the address of props, so props has to be declared first: members are built in
    // order of declaration and destroyed in reverse, and the list must not outlive the window it
    // opens.
    list_fixture() : list(&props) { fit_client_to_children(&props); }
    Tprib_prop_form props;
    Tdescrlist_form list;
};

} // namespace

class DirectoryTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after each test function. updater_list() is shared by the whole process,
    // and emptying it keeps entries of one test, whose windows are gone by then, out of the next.
    void cleanup() { updater_list().clear(); }

    void list_shows_devices_and_filters() {
        test::sandbox box;
        box.install();
        // The two devices are opposites: 25 has a telephone but an address outside 0..99, and 100
        // has a valid address but no telephone. Each filter must therefore show exactly one of
        // them, and the address 150 appears as "-" in the grid.
        add_device(25, 150, "12,W34", "Котельная");
        add_device(100, 5, "-", "Насосная");
        list_fixture f;
        QTableWidget* grid = f.list.pribdb_grid;
        test::modal_script script;
        script.then(test::when(&f.list, [&] {
            QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Серийный номер"));
            QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Описание"));
            QVERIFY(grid->columnWidth(0) >= 80); // wider when the header needs it
            QVERIFY(grid->columnWidth(2) >= 89);
            QCOMPARE(column(grid, 0), QStringList({"25", "100"}));
            QCOMPARE(column(grid, 1), QStringList({"-", "5"}));
            QCOMPARE(column(grid, 2), QStringList({"12,W34", "-"}));
            QVERIFY(f.list.show_prib_rad->isEnabled());
            // Network devices only: 25 has an address out of range.
            f.list.show_prib_rad->set_item_index(1);
            emit f.list.show_prib_rad->clicked(1);
            QCOMPARE(column(grid, 0), QStringList({"100"}));
            f.list.show_prib_rad->set_item_index(2);
            emit f.list.show_prib_rad->clicked(2);
            QCOMPARE(column(grid, 0), QStringList({"25"}));
            // The script selects no row itself. OK takes the row that the list made current after
            // the last filter, and this must be device 25.
            f.list.ok_button->click();
        }));
        // show_list() returns when the window closes: true after OK, false after a reject. The
        // script has to be ready before the call, as nothing below runs until then.
        QVERIFY(f.list.show_list(dir::list_filter::all, true));
        QVERIFY(script.done());
        QCOMPARE(f.list.selected_row().serial, QStringLiteral("25"));

        // An empty directory keeps one empty row; the filter can be locked; Escape is no choice.
        test::sandbox empty;
        empty.install();
        test::modal_script again;
        again.then(test::when(&f.list, [&] {
            QCOMPARE(grid->rowCount(), 1);
            QVERIFY(!grid->item(0, 0));
            QVERIFY(!f.list.show_prib_rad->isEnabled());
            QCOMPARE(f.list.show_prib_rad->item_index(), 1);
            f.list.reject();
        }));
        QVERIFY(!f.list.show_list(dir::list_filter::network, false));
        QVERIFY(again.done());
        // Device 25 was the earlier choice; leaving by Escape must not bring it back.
        QVERIFY(f.list.selected_row().serial.isEmpty());
    }

    void adding_checks_the_serial_and_the_address_over_the_whole_directory() {
        test::sandbox box;
        box.install();
        add_device(25, 150, "12,W34", "Котельная");
        add_device(100, 5, "-", "Насосная");
        list_fixture f;
        QString second_entry;
        test::modal_script script;
        script.then(test::when(&f.list, [&] {
                // Only devices with a modem are listed: device 100 is not shown.
                f.list.show_prib_rad->set_item_index(2);
                emit f.list.show_prib_rad->clicked(2);
                // The add button opens an input window of its own, so the click is posted and this
                // step can end before that window appears.
                QTimer::singleShot(0, f.list.add_button, &QPushButton::click);
            }))
            .then(test::type_into_input(QStringLiteral("123456789")))
            .press(QMessageBox::Ok) // nine characters
            .then([&](QWidget* w) {
                // A window of another kind is left alone: the step returns false without touching
                // it. For the expected one the text is read before it is overwritten, since it
                // shows that the refused entry was offered again.
                auto* ask = qobject_cast<QInputDialog*>(w);
                if (!ask)
                    return false;
                second_entry = ask->textValue(); // asked again with the last entry
                ask->setTextValue(QStringLiteral("25"));
                ask->accept();
                return true;
            })
            .press(QMessageBox::Ok) // already there
            .then(test::type_into_input(QStringLiteral("1000000")))
            .then(test::on_properties([](Tprib_prop_form* p) {
                // A new device starts with its serial number, the description "Surel-5" and
                // network access off. The modem box is disabled, and the group of address fields
                // appears only once network access is ticked.
                QCOMPARE(p->sernum_edit->text(), QStringLiteral("1000000"));
                QCOMPARE(p->descr_edit->text(), QStringLiteral("Surel-5"));
                QVERIFY(!p->net_check->isChecked());
                QVERIFY(!p->net_group->isVisible());
                QVERIFY(!p->modem_check->isEnabled());
                QVERIFY(!p->modem_group->isVisible());
                p->net_check->setChecked(true);
                QVERIFY(p->net_group->isVisible());
                p->netnum_spin->setValue(5);
                // OK brings up the refusal box here, so it is posted; in the next step address 6
                // is free, no box follows and the button can be clicked directly.
                QTimer::singleShot(0, p->ok_button, &QPushButton::click);
            }))
            .press(QMessageBox::Ok) // address 5 is device 100's, though the list hides it
            .then(test::on_properties([](Tprib_prop_form* p) {
                // The refused OK left the properties window open, so the script meets the same
                // window again and only the address has to be changed.
                p->netnum_spin->setValue(6);
                p->ok_button->click();
            }))
            .then(test::when(&f.list, [&] {
                // The new device 1000000 has no telephone, so it is missing from this list
                // although it was saved; the reads at the end of the test prove that it exists.
                QCOMPARE(column(f.list.pribdb_grid, 0), QStringList({"25"})); // still the modem filter
                f.list.reject();
            }));
        f.list.show_list(dir::list_filter::all, true);
        QVERIFY(script.done());
        QCOMPARE(second_entry, QStringLiteral("123456789"));
        // The indices count every step: 0 is the list, 1 the first input, 2 its error, 3 and 4 the
        // second input and its error, 5 the third input, 6 the properties, 7 the address clash. A
        // step added in between shifts them.
        const auto& seen = script.seen();
        QCOMPARE(seen[2].text, QStringLiteral("Ошибка ввода серийного номера"));
        QCOMPARE(seen[4].text, QStringLiteral("Уже есть прибор с таким серийным номером"));
        QCOMPARE(seen[7].text, QStringLiteral("Уже есть прибор с таким сетевым номером: серийный номер 100"));
        QCOMPARE(dir::device_netnum_read(1000000), 6);
        QCOMPARE(dir::device_phone_read(1000000), std::string("-"));
        QCOMPARE(dir::device_descr_read(1000000), std::string("Surel-5"));
    }

    void editing_fills_the_properties_and_cancel_writes_nothing() {
        test::sandbox box;
        box.install();
        add_device(25, 150, "12,W34", "Котельная");
        add_device(100, 5, "-", "Насосная");
        list_fixture f;
        test::modal_script script;
        script.then(test::when(&f.list, [&] {
                // Rows are in order of serial number, so row 1 is device 100 and row 0 is device
                // 25.
                f.list.pribdb_grid->selectRow(1);
                QTimer::singleShot(0, [&] {
                    emit f.list.pribdb_grid->cellDoubleClicked(1, 0);
                });
            }))
            .then(test::on_properties([](Tprib_prop_form* p) {
                QCOMPARE(p->sernum_edit->text(), QStringLiteral("100"));
                QCOMPARE(p->descr_edit->text(), QStringLiteral("Насосная"));
                QVERIFY(p->net_check->isChecked());
                QCOMPARE(p->netnum_spin->value(), 5);
                QVERIFY(!p->modem_check->isChecked());
                // The stored "-" is turned into "0" in the telephone field when the modem is off.
                QCOMPARE(p->phone_edit->text(), QStringLiteral("0"));
                p->descr_edit->setText(QStringLiteral("changed"));
                p->cancel_button->click();
            }))
            .then(test::when(&f.list, [&] {
                f.list.pribdb_grid->selectRow(0);
                QTimer::singleShot(0, f.list.edit_button, &QPushButton::click);
            }))
            .then(test::on_properties([](Tprib_prop_form* p) {
                // The stored address 150 is out of range, so the window shows network access off
                // and address 0. Pressing OK without a change therefore does alter the settings:
                // 150 becomes -1.
                QCOMPARE(p->sernum_edit->text(), QStringLiteral("25"));
                QVERIFY(!p->net_check->isChecked());
                QCOMPARE(p->netnum_spin->value(), 0);
                QVERIFY(p->modem_check->isChecked());
                QVERIFY(p->modem_group->isVisible());
                QCOMPARE(p->phone_edit->text(), QStringLiteral("12,W34"));
                p->ok_button->click();
            }))
            .then(test::when(&f.list, [&] {
                f.list.reject();
            }));
        f.list.show_list(dir::list_filter::all, true);
        QVERIFY(script.done());
        // The description was changed to "changed" in the window before Cancel, so the old text
        // here shows that the edit did not reach the settings.
        QCOMPARE(dir::device_descr_read(100), std::string("Насосная"));
        // Saving 25 with network access off writes -1; the modem step keeps its telephone.
        QCOMPARE(dir::device_netnum_read(25), -1);
        QCOMPARE(dir::device_phone_read(25), std::string("12,W34"));
    }

    void deleting_asks_first() {
        test::sandbox box;
        box.install();
        add_device(25, 1, "-", "a");
        add_device(100, 2, "-", "b");
        list_fixture f;
        test::modal_script script;
        script.then(test::when(&f.list, [&] {
                f.list.pribdb_grid->selectRow(1);
                QTimer::singleShot(0, f.list.delete_button, &QPushButton::click);
            }))
            .press(QMessageBox::No)
            .then(test::when(&f.list, [&] {
                // No row is selected again here: after the answer No the list must still have
                // device 100 selected, or the second question would be about another device.
                QTimer::singleShot(0, f.list.delete_button, &QPushButton::click);
            }))
            .press(QMessageBox::Yes)
            .then(test::when(&f.list, [&] {
                QCOMPARE(column(f.list.pribdb_grid, 0), QStringList({"25"}));
                f.list.reject();
            }));
        f.list.show_list(dir::list_filter::all, true);
        QVERIFY(script.done());
        QCOMPARE(script.seen()[1].text,
                 QStringLiteral("Вы уверены, что хотите исключить из списка прибор с серийным номером 100"));
        QVERIFY(dir::device_exists(25));
        QVERIFY(!dir::device_exists(100));
    }

    void telephone_field_takes_digits_commas_and_w() {
        test::sandbox box;
        box.install();
        Tprib_prop_form p;
        // The values are the serial number, description, network access, address, modem access and
        // telephone. The modem is on here, so that the telephone field is visible and can take
        // keys.
        p.set_device({7, "x", false, 0, true, ""});
        p.show();
        QVERIFY(p.modem_group->isVisible());
        QTest::keyClicks(p.phone_edit, QStringLiteral("12,w3"));
        QCOMPARE(p.phone_edit->text(), QStringLiteral("12,W3"));
        test::modal_script script;
        // The script is prepared before the key is sent, because the box opens within keyClick and
        // would otherwise wait for an answer. A refused key leaves the text as it was.
        script.press(QMessageBox::Ok);
        QTest::keyClick(p.phone_edit, 'a');
        QVERIFY(script.done());
        // Only the first 48 characters are compared, which is why the expected text breaks off in
        // the middle of a word.
        QCOMPARE(script.seen()[0].text.left(48), QStringLiteral("Номер телефона состоит из последовательности циф"));
        QCOMPARE(p.phone_edit->text(), QStringLiteral("12,W3"));
        // Pasted text follows the same rule.
        p.phone_edit->clear();
        // The script is used up by now, so the pasted text must be put right without a box: the
        // hyphen is dropped and the w becomes a capital, "4w5-6" giving "4W56".
        p.phone_edit->insert(QStringLiteral("4w5-6"));
        emit p.phone_edit->textEdited(p.phone_edit->text());
        QCOMPARE(p.phone_edit->text(), QStringLiteral("4W56"));
    }

    void without_installation_nothing_is_saved() {
        // install() is left out on purpose: without it the settings key does not exist, which is
        // the state that the save must recognise.
        test::sandbox box; // no settings key
        Tprib_prop_form p;
        p.set_device({7, "x", true, 3, false, "0"});
        test::modal_script script;
        script.then(test::when(&p, [&] {
                QTimer::singleShot(0, p.ok_button, &QPushButton::click);
            }))
            .press(QMessageBox::Ok);
        // The window still ends as accepted although nothing could be stored; the message box
        // alone tells the user. A caller must not take Accepted as proof of a save.
        QCOMPARE(p.exec(), int(QDialog::Accepted));
        QVERIFY(script.done());
        QCOMPARE(script.seen()[1].text, QStringLiteral("Невозможно сохранить данные.\nПрограмма не была правильно установлена"));
        // The failed save must not create the key either, or the next save would find an
        // installation that is not there.
        QVERIFY(!settings::reg_key::exists(settings::hive::local_machine, settings::settings_key));
    }

    void main_window_device_controls() {
        test::sandbox box;
        box.install();
        add_device(25, 150, "-", "Котельная");
        add_device(100, 5, "-", "Насосная");
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // These are the application's own windows, not a list_fixture, so the list is reached
        // through the buttons that a user would press.
        Tdescrlist_form* list = app_windows().descrlist_form;

        // Choice from the list: network devices only, filter locked.
        test::modal_script script;
        script.then(test::when(list, [&] {
            QVERIFY(!list->show_prib_rad->isEnabled());
            QCOMPARE(column(list->pribdb_grid, 0), QStringList({"100"}));
            list->ok_button->click();
        }));
        // isVisibleTo() asks whether the field would show if its group box were on screen.
        // isVisible() would be false on a page that is not in front and could not tell the cases
        // apart.
        QVERIFY(!main->netnum_485_edit->isVisibleTo(main->s5net_box));
        main->select_485_button->click();
        QVERIFY(script.done());
        QCOMPARE(main->sernum_485_edit->text(), QStringLiteral("100"));
        QCOMPARE(main->netnum_485_edit->text(), QStringLiteral("5"));
        QCOMPARE(main->descr_485_edit->text(), QStringLiteral("Насосная"));
        // A device from the list is confirmed with its description before the download.
        test::modal_script confirm;
        confirm.press(QMessageBox::Yes);
        // The question is the given text followed by the description, and Yes returns the network
        // address of the chosen device, 5.
        QCOMPARE(main->loadp->confirm_net_target(QStringLiteral("Загрузить архив")), std::optional<uint8_t>(5));
        QCOMPARE(confirm.seen().at(0).text, QStringLiteral("Загрузить архив Насосная"));
        QVERIFY(main->descr_485_label->isVisibleTo(main->s5net_box));

        // An address by hand: refused until it is 0..99; serial and description go.
        test::modal_script by_hand;
        // 100 is the first value above the range and is refused; the input comes again and 7 is
        // taken. So seen() holds the input at 0 and the error at 1.
        by_hand.then(test::type_into_input(QStringLiteral("100"))).press(QMessageBox::Ok).then(test::type_into_input(QStringLiteral("7")));
        main->select_485_num->click();
        QVERIFY(by_hand.done());
        QCOMPARE(by_hand.seen()[0].title, QStringLiteral("Сетевой адрес"));
        QCOMPARE(by_hand.seen()[1].text, QStringLiteral("Сетевой адрес должен быть числом от 0 до 99"));
        QCOMPARE(main->netnum_485_edit->text(), QStringLiteral("7"));
        QVERIFY(main->netnum_485_edit->isVisibleTo(main->s5net_box));
        QVERIFY(!main->sernum_485_edit->isVisibleTo(main->s5net_box));
        // The description must go with the serial number: if it stayed, the typed address 7 would
        // be confirmed under the name of device 100.
        QVERIFY(main->descr_485_edit->text().isEmpty());
        // The network download takes the typed address without asking (no description).
        QCOMPARE(main->loadp->confirm_net_target(QStringLiteral("Загрузить архив")), std::optional<uint8_t>(7));

        // The Parameters page's list: every device, filter free.
        test::modal_script all;
        all.then(test::when(list, [&] {
            // The same window was shown with a locked filter above, so this also checks that the
            // lock does not last into the next showing.
            QVERIFY(list->show_prib_rad->isEnabled());
            QCOMPARE(list->show_prib_rad->item_index(), 0);
            list->reject();
        }));
        main->descrlist_button->click();
        QVERIFY(all.done());
        QVERIFY(main->close());
    }

    void serial_and_description_of_the_held_archive() {
        test::sandbox box;
        box.install();
        add_device(25, -1, "-", "Котельная");
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // The window has to be shown and the page brought to the front, because the last part of
        // the test moves the keyboard focus, and a hidden field cannot hold it.
        main->show();
        main->pagecontrol1->setCurrentWidget(main->pars_sheet);
        // Serial number 0 means that no device is known. The field then says so, and the
        // description cannot be edited, as there is no device to store it under.
        main->device_choice->set_held_serial(0);
        main->refresh_texts();
        QCOMPARE(main->serial_edit->text(), QStringLiteral("неизвестен"));
        QVERIFY(!main->descr_prib_edit->isEnabled());

        main->device_choice->set_held_serial(25);
        main->refresh_texts();
        QCOMPARE(main->serial_edit->text(), QStringLiteral("25"));
        QCOMPARE(main->descr_prib_edit->text(), QStringLiteral("Котельная"));
        QVERIFY(main->descr_prib_edit->isEnabled());

        // Leaving a changed description asks; No puts the old text back, Yes stores it.
        for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            main->activateWindow();
            main->descr_prib_edit->setFocus();
            QTRY_VERIFY(main->descr_prib_edit->hasFocus());
            // No comes first in the loop: it restores "Котельная", so the second round begins from
            // the stored text again. After Yes the same new text would be no change, and no
            // question would come.
            main->descr_prib_edit->setText(QStringLiteral("Котельная 2"));
            test::modal_script script;
            script.press(answer);
            // Moving the focus to another control is what triggers the question, so the script is
            // set up before this line.
            main->descrlist_button->setFocus();
            QTRY_VERIFY(script.done());
            QCOMPARE(script.seen()[0].text, QStringLiteral("Запомнить новое описание прибора?"));
            QCOMPARE(main->descr_prib_edit->text(),
                     answer == QMessageBox::Yes ? QStringLiteral("Котельная 2") : QStringLiteral("Котельная"));
        }
        QCOMPARE(dir::device_descr_read(25), std::string("Котельная 2"));
        QVERIFY(main->close());
    }

    // A download names its device: the serial number read from the archive and its stored description.
    void a_download_shows_the_devices_description() {
        // The service area is asked for so that the image has its event ring. Without it a good
        // download ends in a note box, for which this test has no answer ready.
        surel::test::sim_process meter({"--serial", "4321", "--service-area"});
        test::sandbox box;
        box.install();
        add_device(4321, -1, "-", "Котельная");
        const QString config = QString::fromLocal8Bit(qgetenv("SUREL_CONFIG_DIR"));
        // The temporary stream closes at the end of the statement, so the port is in the file
        // before the application starts.
        std::ofstream(QDir(config).filePath(QStringLiteral("surelcom.ini")).toStdString())
            << "COM1=" << meter.pty_path() << "\n";
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->port_combo->setCurrentText(QStringLiteral("COM1"));
        main->port_comboChange();
        main->askbutton->click();
        // The serial number appearing in the field marks the end of the download; the checks below
        // depend on this wait.
        QTRY_COMPARE_WITH_TIMEOUT(main->serial_edit->text(), QStringLiteral("4321"), 30000);
        QCOMPARE(main->descr_prib_edit->text(), QStringLiteral("Котельная"));
        QVERIFY(main->descr_prib_edit->isEnabled());
        test::modal_script keep_unsaved;
        keep_unsaved.press(QMessageBox::No); // the downloaded archive is not saved
        main->close();
    }
};

QTEST_MAIN(DirectoryTest)
#include "directory_qtest.moc"
