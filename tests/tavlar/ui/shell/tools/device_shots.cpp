// Pictures of the acquisition windows in both languages: the device list, a
// device's properties, the environment and ports windows with the port list of
// the load page, the carrier panel with a list read from the simulated
// carrier, and the auto-load window in the middle of a download.
#include "device_shots.h"
#include "picture_file.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/dlist_form.h"
#include "ui/acquisition/fastload_f.h"
#include "ui/acquisition/ports_form.h"
#include "ui/acquisition/prib_prop_form.h"
#include "ui/shell/para_file_form_un.h"
#include "acquire/pribdb.h"
#include "ui/acquisition/syom_read.h"
#include "ui/common/controls.h"
#include "base/settings_store.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"
#include "ui/shell/startup.h"
#include "sim_process.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace tavlar;

void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

bool save(QWidget* w, const QString& out, const char* name, const char* suffix) {
    settle();
    return save_picture(w, out, name, suffix);
}

// A few devices, described in the language of the picture.
void add_devices(int language) {
    struct device {
        int32_t serial, netnum;
        const char* phone;
        const char* descr[2];
    } devices[] = {{10482, 1, "-", {"Котельная №2, ввод 1", "Boiler house 2, input 1"}},
                   {10483, 2, "-", {"Котельная №2, ввод 2", "Boiler house 2, input 2"}},
                   {20977, -1, "-", {"Насосная станция", "Pumping station"}},
                   {31005, 3, "80172441,W15", {"ЦТП-4 (модем)", "Heat point 4 (modem)"}}};
    for (const device& d : devices) {
        directory::device_netnum_write(d.serial, d.netnum);
        directory::device_phone_write(d.serial, d.phone);
        directory::device_descr_write(d.serial, d.descr[language]);
    }
    directory::device_port_write(10482, 1);
    directory::device_port_write(10483, 1);
}

// A /dev with a stable name for the simulated line and one kernel name.
QString devices_root(const QString& sandbox, const std::string& pty) {
    const std::filesystem::path root = (sandbox + QStringLiteral("/devroot")).toStdString();
    std::filesystem::create_directories(root / "dev/serial/by-id");
    std::error_code ec;
    std::filesystem::create_symlink(pty, root / "dev/serial/by-id/usb-Surel_RS485_Adapter_A5X1-if00-port0", ec);
    std::filesystem::create_symlink(pty, root / "dev/ttyUSB0", ec);
    return QString::fromStdString(root.string());
}



// A window with its caption drawn above it (a grab holds the client area only).
QImage with_caption(QWidget* w) {
    const QPixmap body = w->grab();
    const int bar = 24;
    QImage image(body.width(), body.height() + bar, QImage::Format_RGB32);
    image.fill(QColor(0x3b, 0x6e, 0xa5));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font = w->font();
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(8, 0, body.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
    p.drawPixmap(0, bar, body);
    return image;
}

bool save_with_caption(QWidget* w, const QString& out, const char* name, const char* suffix) {
    settle();
    const QString file = QDir(out).filePath(QStringLiteral("tavlar-%1-%2.png").arg(QString::fromLatin1(name),
                                                                                 QString::fromLatin1(suffix)));
    if (!with_caption(w).save(file))
        return false;
    std::printf("%s\n", qPrintable(file));
    return true;
}

// A download that stays at 40 % so the window can be pictured mid-run.
class paused_download : public autoload_target {
  public:
    bool start_download(const autoload_settings&) override { return true; }
    autoload_download_state poll_download() override { return {false, false, 40, {}}; }
    std::string save_archive(const std::string&) override { return {}; }
};

} // namespace

int take_device_shots(const QString& out, const QString& sandbox) {
    surel::test::sim_process carrier({"--mode", "carrier", "--carrier-types", "71,71,55,71,24"});
    std::ofstream(QDir(sandbox).filePath(QStringLiteral("config/surelcom.ini")).toStdString())
        << "COM1=" << carrier.pty_path() << "\n";
    for (int language : {0, 1}) {
        const char* suffix = language ? "en" : "ru";
        auto key = settings::reg_key::open(settings::hive::local_machine, settings::settings_key, true);
        key->write_integer("langid", language);
        add_devices(language);
        startup_options options;
        options.program_folder = sandbox;
        options.lock_folder = sandbox;
        options.splash_tick_ms = 1;
        tavlar_application program(options);
        if (!program.start())
            return 1;
        Tmainform* main = app_windows().mainform;

        // The device list, taken while it is open.
        Tdescrlist_form* list = app_windows().descrlist_form;
        bool listed = false;
        QTimer::singleShot(100, [&] {
            listed = save(list, out, "device-list", suffix);
            list->reject();
        });
        list->show_list(directory::list_filter::all, true);
        if (!listed)
            return 1;

        // A device's properties with its address and port.
        Tprib_prop_form* props = app_windows().prib_prop_form;
        props->set_device({10482, directory::device_descr_read(10482), true, 1, false, "0", 1});
        props->show();
        if (!save_with_caption(props, out, "device-properties", suffix))
            return 1;
        props->hide();

        // The environment window, and the ports window it opens.
        Tpar_envir_form* envir = app_windows().par_envir_form;
        envir->show();
        if (!save_with_caption(envir, out, "environment", suffix))
            return 1;
        envir->hide();
        Tports_form ports(main, devices_root(sandbox, carrier.pty_path()).toStdString());
        ports.show();
        if (!save_with_caption(&ports, out, "ports", suffix))
            return 1;
        ports.hide();

        // The port list of the load page, dropped down.
        main->pagecontrol1->setCurrentWidget(main->load_page);
        main->port_combo->showPopup();
        settle();
        QThread::msleep(200);
        settle();
        const bool dropped = save(main->port_combo->view()->window(), out, "port-list", suffix);
        main->port_combo->hidePopup();
        if (!dropped)
            return 1;
        // The pointer of the X server may have picked another item of the list.
        main->port_combo->setCurrentIndex(0);
        main->port_comboChange();

        // The carrier panel with the list read from the carrier.
        main->pagecontrol1->setCurrentWidget(main->load_page);
        main->radio_connecttype->set_item_index(1);
        main->radio_connecttypeClick();
        main->read_syom_button->click();
        Tsyomread_form* reading = app_windows().syomread_form;
        if (!QTest::qWaitFor([&] { return reading->carrier_read_done && !reading->isVisible(); }, 20000))
            return 1;
        main->syom_ListBox->setCurrentRow(1);
        if (!save(main, out, "carrier", suffix))
            return 1;
        main->close();

        // The auto-load window mid-download.
        autoload_settings s;
        s.port = 1;
        s.speed = 7;
        s.address = 7;
        s.attempts = 3;
        s.folder = "/srv/surel";
        paused_download target;
        Tfastload_form autoload(s, target);
        autoload.show();
        for (int i = 0; i < 40; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        const QString file = QDir(out).filePath(QStringLiteral("tavlar-autoload-%1.png").arg(QString::fromLatin1(suffix)));
        if (!with_caption(&autoload).save(file))
            return 1;
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
