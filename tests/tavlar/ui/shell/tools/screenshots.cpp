// Saves pictures of the viewer's main window and the Excel selection window
// in both languages (for docs/).
// Usage: tavlar_screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots)
#include "acquisition_shots.h"
#include "graph_screenshots.h"
#include "device_shots.h"
#include "failure_shots.h"
#include "history_shots.h"
#include "ui/shell/mainun.h"
#include "base/settings_store.h"
#include "ui/common/shell_state.h"
#include "ui/shell/startup.h"
#include "ui/excel/selxls.h"
#include "viewing_screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

// Exit code 2 means a missing argument, 1 a program that did not start or a picture that could not
// be made. The first failure ends the run, and pictures saved before it stay in the folder.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavlar_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // The font is set before any window exists, so that the windows are built with it.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Settings, lock files and generated archives go to a temporary folder that is removed at the
    // end. The variables have to be set before the first settings key is opened below.
    QTemporaryDir sandbox;
    qputenv("SUREL_CONFIG_DIR", sandbox.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", sandbox.path().toUtf8());
    // Each pass builds a whole program of its own, which is destroyed at the end of the pass.
    // Window pointers taken from app_windows() are therefore fetched anew each time.
    for (int language : {0, 1}) {
        auto key = tavlar::settings::reg_key::open(tavlar::settings::hive::local_machine,
                                                   tavlar::settings::settings_key, true);
        // Written before the program is constructed and started, so that it comes up in this
        // pass's language: 0 gives the "ru" pictures, 1 the "en" ones.
        key->write_string("Version", "3.3");
        key->write_integer("langid", language);
        key->write_integer("nastr_needed", 0);
        tavlar::startup_options options;
        options.program_folder = sandbox.path();
        options.lock_folder = sandbox.path();
        options.splash_tick_ms = 1;
        tavlar::tavlar_application program(options);
        if (!program.start())
            return 1;
        tavlar::Tmainform* main = tavlar::app_windows().mainform;
        const char* suffix = language ? "en" : "ru";
        struct page {
            QWidget* sheet;
            const char* name;
        } pages[] = {{main->load_page, "load"}, {main->pars_sheet, "parameters"}, {main->nastr_sheet, "tuning"}};
        // These pages are taken first, before the graph, viewing and history steps below open
        // archives in the same main window.
        for (const page& p : pages) {
            main->pagecontrol1->setCurrentWidget(p.sheet);
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            const QString file = QDir(out).filePath(QStringLiteral("tavlar-%1-%2.png").arg(QString::fromLatin1(p.name),
                                                                                         QString::fromLatin1(suffix)));
            if (!main->grab().save(file))
                return 1;
            std::printf("%s\n", qPrintable(file));
        }
        if (!take_acquisition_shots(main, out, QString::fromLatin1(suffix)))
            return 1;
        if (!take_failure_shots(main, out, QString::fromLatin1(suffix)))
            return 1;
        // The Excel selection window, shown as the "Save as" of a standard report shows it.
        if (QWidget* selxls = tavlar::app_windows().selxls_frm) {
            selxls->show();
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            const QString file = QDir(out).filePath(QStringLiteral("tavlar-selxls-%1.png").arg(QString::fromLatin1(suffix)));
            if (!selxls->grab().save(file))
                return 1;
            selxls->hide();
            std::printf("%s\n", qPrintable(file));
        }
        // The suffix in the archive names keeps the files of the two passes apart in the shared
        // sandbox.
        if (!save_graph_pictures(*main, out, sandbox.path(), suffix))
            return 1;
        if (!take_viewing_screenshots(program, out, sandbox.path(), suffix))
            return 1;
        if (!take_history_shots(*main, out, sandbox.path(), suffix))
            return 1;
    }
    // Runs once, after both programs are gone; its result becomes the exit code.
    return take_device_shots(out, sandbox.path());
}
