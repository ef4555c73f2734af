// Steps of the meter page tests: the simulator mapped as COM1, the link
// chosen on the load page, and closing without saving.
#pragma once

#include "gui_support.h"

#include "ui/common/controls.h"
#include "ui/shell/mainun.h"

#include <QFile>
#include <QLineEdit>
#include <QtTest>

namespace test {

// Maps COM1 to the simulator in the sandbox's surelcom.ini.
inline void map_com1(const sandbox& box, const std::string& device) {
    const QString dir = QDir(box.dir.path()).filePath(QStringLiteral("config"));
    QDir().mkpath(dir);
    QFile ini(QDir(dir).filePath(QStringLiteral("surelcom.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("COM1=" + QByteArray::fromStdString(device) + "\n");
}

inline void choose_speed(tavlar::Tmainform* main, const QString& speed) {
    main->speed_combo->setEditText(speed);
    main->speed_comboChange();
}

// Selects the RS-485 panel with an address and a description, as the device
// directory leaves it (with the directory's serial number when given).
inline void choose_network(tavlar::Tmainform* main, int address, const QString& description, int serial = 0) {
    main->radio_connecttype->set_item_index(2);
    main->radio_connecttypeClick();
    main->netnum_485_edit->setText(QString::number(address));
    main->netnum_485_edit->show();
    main->descr_485_edit->setText(description);
    main->sernum_485_edit->setText(serial > 0 ? QString::number(serial) : QString());
    main->sernum_485_edit->setVisible(serial > 0);
}

// Closes the main window, answering No to saving the downloaded archive.
inline bool close_discarding(tavlar::Tmainform* main) {
    modal_script script;
    script.press(QMessageBox::No);
    return main->close() && script.done();
}

} // namespace test
