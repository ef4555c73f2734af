// The ports window: devices offered from the machine, a port set and stored in
// surelcom.ini, a refused path named in an error box, the main window's port
// list showing each port's device, and the window opened from the
// environment window.
#include "gui_support.h"

#include "acquire/port_devices.h"
#include "ui/acquisition/port_captions.h"
#include "ui/acquisition/ports_form.h"
#include "ui/shell/para_file_form_un.h"
#include "sim_process.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <filesystem>

using namespace tavlar;
namespace fs = std::filesystem;

namespace {

QString ini_text(const test::sandbox& box) {
    QFile f(QDir(box.dir.path()).filePath(QStringLiteral("config/surelcom.ini")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A /dev with one stable name that leads to the simulator's terminal.
struct devices_root {
    explicit devices_root(const QString& under, const std::string& pty) : root(under.toStdString() + "/root") {
        fs::create_directories(root / "dev/serial/by-id");
        fs::create_symlink(pty, root / by_id_name);
    }
    std::string by_id() const { return (root / by_id_name).string(); }
    fs::path root;
    static constexpr const char* by_id_name = "dev/serial/by-id/usb-Maker_RS485_Adapter_X1-if00-port0";
};

} // namespace

class PortsTest : public QObject {
    Q_OBJECT
  private slots:
    void offers_the_machines_devices_and_stores_a_changed_port() {
        test::sandbox box;
        surel::test::sim_process sim;
        devices_root devices(box.dir.path(), sim.pty_path());
        Tports_form ports(nullptr, devices.root.string());

        QComboBox* com2 = ports.device_combos[1];
        QCOMPARE(com2->count(), 1);
        QCOMPARE(com2->itemText(0), QString::fromStdString(devices.by_id()));
        QVERIFY(com2->itemData(0, Qt::ToolTipRole).toString().endsWith(QString::fromStdString(
            fs::canonical(sim.pty_path()).string())));
        QCOMPARE(ports.device_combos[0]->currentText(), QStringLiteral("/dev/ttyS0"));

        com2->setCurrentIndex(0);
        ports.ok_button->click();
        QCOMPARE(ports.result(), int(QDialog::Accepted));
        // Only the changed port gets a line.
        QCOMPARE(ini_text(box), QStringLiteral("COM2=%1\n").arg(QString::fromStdString(devices.by_id())));
        QCOMPARE(acquire::port_device(1), devices.by_id());

        // The main window's port list shows the mapping, the items keep the port names.
        QComboBox port_list;
        port_list.addItems({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6"});
        show_port_devices(&port_list);
        auto* delegate = dynamic_cast<port_caption_delegate*>(port_list.itemDelegate());
        QVERIFY(delegate);
        QStyleOptionViewItem option;
        delegate->initStyleOption(&option, port_list.model()->index(1, 0));
        QCOMPARE(option.text, QStringLiteral("COM2 \u2014 ") + QString::fromStdString(devices.by_id()));
        QCOMPARE(port_list.itemText(1), QStringLiteral("COM2"));

        // Emptied, the port goes back to its default and its line goes away.
        Tports_form again(nullptr, devices.root.string());
        QCOMPARE(again.device_combos[1]->currentText(), QString::fromStdString(devices.by_id()));
        again.device_combos[1]->setEditText(QString());
        again.ok_button->click();
        QCOMPARE(ini_text(box), QString());
        QCOMPARE(acquire::port_device(1), std::string("/dev/ttyS1"));
    }

    void a_refused_path_is_named_and_the_window_stays() {
        test::sandbox box;
        Tports_form ports(nullptr, box.dir.path().toStdString());
        ports.show();
        ports.device_combos[2]->setEditText(QStringLiteral("ttyUSB0"));
        test::modal_script script;
        script.press(QMessageBox::Ok);
        ports.ok_button->click();
        QVERIFY(script.done());
        QVERIFY(script.seen().at(0).text.startsWith(QStringLiteral("COM3: устройство порта не сохранено.")));
        QVERIFY(script.seen().at(0).text.contains(QStringLiteral("\"ttyUSB0\"")));
        QVERIFY(ports.isVisible());
        QCOMPARE(ports.result(), int(QDialog::Rejected));
        QCOMPARE(ini_text(box), QString());
    }

    void opens_from_the_environment_window() {
        test::sandbox box;
        Tpar_envir_form envir;
        test::modal_script script;
        script.then([](QWidget* w) {
            auto* ports = qobject_cast<Tports_form*>(w);
            if (ports)
                ports->reject();
            return ports != nullptr;
        });
        envir.ports_button->click();
        QVERIFY(script.done());
    }
};

QTEST_MAIN(PortsTest)
#include "ports_qtest.moc"
