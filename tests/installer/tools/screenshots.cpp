// Saves pictures of the installer's windows in both languages (for docs/).
// Usage: installer_screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots)
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"
#include "installer/inipath.h"
#include "installer/inst_main.h"
#include "installer/langfrm.h"
#include "installer/qt_texts.h"
#include "installer/strings.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Takes the picture without a running event loop: show, pump events, grab, hide. A false result
// means the PNG could not be written, and main then stops with exit code 1; the path is printed
// only after a successful write.
bool save(QWidget* window, const QString& folder, const QString& name) {
    window->show();
    // Handling one event can post others, such as layout and paint requests after show, so a
    // single pass may leave the window half drawn.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file))
        return false;
    std::printf("%s\n", qPrintable(file));
    window->hide();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: installer_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Declared before the windows, so it is destroyed after them and its folder outlives them.
    // HOME and the config folder point into it before any window is built.
    QTemporaryDir sandbox;
    qputenv("HOME", sandbox.path().toUtf8());
    qputenv("SUREL_CONFIG_DIR", sandbox.filePath(QStringLiteral("config")).toUtf8());
    installer::use_installer_texts();

    installer::Tlangform language;
    if (!save(&language, out, QStringLiteral("installer-language")))
        return 1;
    const std::filesystem::path home = sandbox.path().toStdString();
    installer::Tmain_form main(sandbox.path(), installer::user_folders{home, home, home},
                               "/home/ivan/.local/opt/surel");
    // The language is set before the fields are filled, because the shortcut text is looked up on
    // each pass. The same main window serves both passes.
    for (uint8_t lang : {tavlar::lang_russian, tavlar::lang_english}) {
        tavlar::set_langid(lang);
        installer::use_qt_texts(lang);
        tavlar::apply_language();
        // Relies on the Russian id being zero: 0 gives "ru", any other value "en".
        const QString suffix = lang ? QStringLiteral("en") : QStringLiteral("ru");
        main.path_edit->setText(QStringLiteral("/home/ivan/.local/opt/surel"));
        main.shortcut_edit->setText(tavlar::qtext(installer::t_shortcut_text));
        if (!save(&main, out, QStringLiteral("installer-main-") + suffix))
            return 1;
        main.init_path_form->preset(QDir::rootPath());
        if (!save(main.init_path_form, out, QStringLiteral("installer-path-") + suffix))
            return 1;
        // Built anew on each pass to pick up the current language, and displayed through save
        // rather than exec, which would wait for an answer.
        QMessageBox question(QMessageBox::Warning, QStringLiteral("Warning"), tavlar::qtext(installer::t_same_found),
                             QMessageBox::Yes | QMessageBox::No);
        if (!save(&question, out, QStringLiteral("installer-version-") + suffix))
            return 1;
    }
    return 0;
}
