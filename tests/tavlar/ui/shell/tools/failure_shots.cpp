#include "failure_shots.h"
#include "gui_support.h"
#include "picture_file.h"

#include "ui/acquisition/acq_state.h"
#include "ui/common/controls.h"
#include "ui/shell/mainun.h"
#include "sim_process.h"

#include "surelcom.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A step that takes a picture of the message box and presses a button.
test::modal_script::step picture_then(QMessageBox::StandardButton button, const QString& out, const char* name,
                                      const QString& suffix, bool* saved) {
    return [=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        *saved = save_picture(box, out, name, suffix);
        box->button(button)->click();
        return true;
    };
}

void choose(tavlar::Tmainform* main, int kind) {
    main->pagecontrol1->setCurrentWidget(main->load_page);
    main->radio_connecttype->set_item_index(kind);
    main->radio_connecttypeClick();
    if (kind == 2) {
        main->netnum_485_edit->setText(QStringLiteral("7"));
        main->netnum_485_edit->show();
        main->descr_485_edit->clear();
    }
}

} // namespace

bool take_failure_shots(tavlar::Tmainform* main, const QString& out, const QString& suffix) {
    using tavlar::viewer_session;
    bool note = false, question = false, modbus = false, silent = false;
    // Runs one download from a simulated meter on COM1 with these arguments,
    // over this kind of line, answering its boxes with the steps given.
    const auto download = [&](const std::vector<std::string>& meter_args, int kind, test::modal_script& boxes) {
        surel::test::sim_process meter(meter_args);
        s5_map_port_device(0, meter.pty_path().c_str());
        choose(main, kind);
        main->askbutton->click();
        const bool ended = QTest::qWaitFor([&] { return !viewer_session().busy() && boxes.done(); }, 30000);
        s5_map_port_device(0, nullptr);
        return ended;
    };

    // A meter that answers with a Modbus exception, asked while the archive
    // of the pages' pictures is held unsaved: the question, then the failure.
    {
        test::modal_script boxes;
        if (!main->document().archive_saved())
            boxes.then(picture_then(QMessageBox::No, out, "download-question", suffix, &question));
        boxes.then(picture_then(QMessageBox::Ok, out, "failure-modbus", suffix, &modbus));
        if (!download({"--mode", "network", "--addresses", "7", "--exception", "4"}, 2, boxes))
            return false;
    }
    // A silent meter on the direct line.
    {
        test::modal_script boxes;
        boxes.then(picture_then(QMessageBox::Ok, out, "failure-silent", suffix, &silent));
        if (!download({"--silent"}, 0, boxes))
            return false;
    }
    // A good network download: its image has no event ring. The archive stays
    // held for the pictures after these.
    {
        test::modal_script boxes;
        boxes.then(picture_then(QMessageBox::Ok, out, "no-ring-note", suffix, &note));
        if (!download({"--mode", "network", "--addresses", "7"}, 2, boxes))
            return false;
    }
    return note && question && modbus && silent;
}
