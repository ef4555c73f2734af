/*
 * Drives the main window through a network download, a configuration read and an erase against a
 * simulated meter, and saves a picture at each stage. The simulator's terminal is entered as COM1
 * in surelcom.ini before the first button is pressed. Line settings are made once, for the
 * download, and are not set again for the later steps. A polling timer answers the message boxes
 * while settle() keeps the event loop turning; the first step that fails ends the run with false.
 */
#include "acquisition_shots.h"
#include "picture_file.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/stirform.h"
#include "ui/common/controls.h"
#include "ui/common/shell_state.h"
#include "ui/shell/mainun.h"
#include "sim_process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QFileInfo>
#include <QProgressBar>

#include <cstdio>
#include <functional>

namespace {

// Runs the event loop until cond holds (a picture tool, not the program).
bool settle(const std::function<bool()>& cond, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents();
        QThread::msleep(5);
    }
    QElapsedTimer pause; // one tick of the main window's 100 ms timer
    pause.start();
    // 250 ms covers a full 100 ms period even if a tick has just passed.
    while (pause.elapsed() < 250)
        QApplication::processEvents();
    return true;
}

// Answers every message box that opens: Yes (else OK), but No to an offer
// with Cancel (saving the archive before a configuration write); `seen` is
// shown each question whose default is No (the erase question) first.
void answer_boxes(QObject* context, std::function<void(QMessageBox*)> seen) {
    auto* timer = new QTimer(context);
    // A message box runs its own event loop inside the click that opened it, so the answer has to
    // come from a timer, which still fires there.
    QObject::connect(timer, &QTimer::timeout, [seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->button(QMessageBox::Cancel) && box->button(QMessageBox::No)) {
            box->button(QMessageBox::No)->click();
            return;
        }
        // The picture is taken before the click below closes the box.
        if (box->defaultButton() && box->defaultButton() == box->button(QMessageBox::No))
            seen(box);
        QAbstractButton* b = box->button(QMessageBox::Yes);
        (b ? b : box->button(QMessageBox::Ok))->click();
    });
    timer->start(50);
}

} // namespace

bool take_acquisition_shots(tavlar::Tmainform* main, const QString& out, const QString& suffix) {
    using namespace tavlar;
    surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--erase-seconds", "4"});
    const QString ini = QDir(qEnvironmentVariable("SUREL_CONFIG_DIR")).filePath(QStringLiteral("surelcom.ini"));
    QDir().mkpath(QFileInfo(ini).path());
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("COM1=" + QByteArray::fromStdString(sim.pty_path()) + "\n");
    file.close();
    QObject context;
    // Stays false if the erase question never appears, which makes the whole run fail.
    bool question_saved = false;
    answer_boxes(&context, [&](QMessageBox* box) {
        question_saved = save_picture(box, out, "erase-question", suffix);
    });

    main->pagecontrol1->setCurrentWidget(main->load_page);
    main->port_combo->setEditText(QStringLiteral("COM1"));
    main->port_comboChange();
    main->speed_combo->setEditText(QStringLiteral("57600"));
    main->speed_comboChange();
    main->radio_connecttype->set_item_index(2);
    main->radio_connecttypeClick();
    // The same address the simulator was started with.
    main->netnum_485_edit->setText(QStringLiteral("7"));
    main->netnum_485_edit->show();
    main->descr_485_edit->clear(); // typed-in address: no confirmation
    for (QWidget* w : std::initializer_list<QWidget*>{main->netnum_485_label, main->netnum_485_edit,
                                                       main->descr_485_label, main->descr_485_edit})
        w->show();
    main->askbutton->click();
    if (!settle([] { return !viewer_session().busy(); }) || !save_picture(main, out, "load-network", suffix))
        return false;

    main->pagecontrol1->setCurrentWidget(main->nastr_sheet);
    main->rdescrs_button->click();
    // A disabled button marks the read as running, so the wait ends when it is enabled again.
    if (!settle([main] { return main->rdescrs_button->isEnabled(); }) || !save_picture(main, out, "tuning-read", suffix))
        return false;

    main->arc_minhours_edit->setValue(20);
    main->wdescrs_button->click();
    Tstirform* stir = app_windows().stirform;
    // The erase lasts 4 seconds in the simulator, which leaves time to catch the window with its
    // bar at 40 or more.
    if (!settle([stir] { return stir->isVisible() && stir->ProgressBar1->value() >= 40; }) ||
        !save_picture(stir, out, "erase", suffix))
        return false;
    // The write is left to finish before the window's button is pressed.
    if (!settle([main] { return main->wdescrs_button->isEnabled(); }))
        return false;
    stir->ok_button->click();
    return question_saved;
}
