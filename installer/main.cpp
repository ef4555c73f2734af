// The installer: windows by default; --unattended for scripts; the two
// helper modes used by scripts/run gui and by the package build.
#include "inst_main.h"
#include "langfrm.h"
#include "qt_texts.h"
#include "strings.h"
#include "unattended.h"
#include "user_paths.h"

#include <QApplication>

namespace {

// Starts at 1 to skip the program name and compares whole arguments, so --unattended=yes does not
// match --unattended.
bool has(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == option)
            return true;
    return false;
}

QStringList arguments_of(int argc, char** argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace

int main(int argc, char** argv) {
    // The table must be in place before the modes below or the forms look up a text.
    installer::use_installer_texts();
    // These modes run on QCoreApplication, which needs no display, so scripts can call them
    // without a desktop session. When several of the options are given, the order of the tests
    // below decides, with --unattended first.
    if (has(argc, argv, "--unattended") || has(argc, argv, "--create-settings-key") ||
        has(argc, argv, "--write-system-files")) {
        QCoreApplication app(argc, argv);
        const QStringList args = arguments_of(argc, argv);
        if (has(argc, argv, "--unattended"))
            return installer::run_unattended(args, QCoreApplication::applicationDirPath());
        if (has(argc, argv, "--create-settings-key"))
            return installer::create_settings_key(args);
        return installer::write_system_files(args);
    }
    QApplication app(argc, argv);
    installer::Tmain_form main_form(QCoreApplication::applicationDirPath(), installer::current_user_folders(),
                                     installer::default_install_path());
    installer::Tlangform language_form;
    if (language_form.exec() != QDialog::Accepted)
        return 0;
    // The id is set before apply_language runs, because main_form was constructed before the
    // choice was known.
    tavlar::set_langid(language_form.language());
    installer::use_qt_texts(language_form.language());
    tavlar::apply_language();
    if (!main_form.prepare())
        return 0;
    main_form.show();
    return QApplication::exec();
}
