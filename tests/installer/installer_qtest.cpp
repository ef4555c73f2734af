// The installer driven offscreen into temporary home and prefix folders: the
// windows and their questions, the installation checked with the desktop's
// own tools (desktop-file-validate, xdg-mime), the unattended runs, and the
// uninstall program leaving every folder as it was found (but for the type
// database, which it rebuilds without our type and never removes).
#include "ui/common/controls.h"
#include "base/installed_key.h"
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"
#include "base/settings_store.h"
#include "box_answers.h"
#include "installer/inipath.h"
#include "installer/inst_main.h"
#include "installer/langfrm.h"
#include "installer/manifest.h"
#include "installer/strings.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace installer;
using tavlar::settings::hive;
using tavlar::settings::reg_key;
using tavlar::settings::settings_key;

namespace {

// INSTALLER_STAGE has to reach this file as a quoted string, since QStringLiteral takes only a
// literal. Tests read below this folder and never install into it.
const QString k_stage = QStringLiteral(INSTALLER_STAGE);
QString source_folder() { return k_stage + QStringLiteral("/lib/surel"); }
QString text_of(int32_t id, uint8_t lang) { return tavlar::qtext_in(id, lang); }
std::filesystem::path fs_path(const QString& s) { return std::filesystem::path(s.toStdString()); }

// The code starts at -1, so a run that produced no exit code can't equal the 0, 1 or 2 the tests
// compare with.
struct run_result {
    int code = -1;
    QString out;
    QString err;
};

// The child gets this process's environment, so the HOME and XDG folders that init() sets with
// qputenv also steer the installer, xdg-mime and desktop-file-validate. Call it only after init(),
// or the child works on the real home.
run_result run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    run_result r;
    // Also false when the program could not be started. The result then keeps code -1 and empty
    // texts; after a minute without an end, the QProcess destructor kills the child.
    if (!p.waitForFinished(60000))
        return r;
    // A crashed child can still report a number as its exit code, so anything but a normal exit
    // becomes -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// An unopenable file and an empty one both give an empty array; a caller for whom the difference
// matters has to check that the file exists.
QByteArray file_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every folder and file below a folder, with the files' checksums.
std::map<QString, QByteArray> tree(const QString& root) {
    // The keys are full paths, so two trees compare equal only for the same root. Folders hold the
    // 3-byte mark "dir", which can't equal a 20-byte SHA-1, so a file that turned into a folder
    // shows up. The root itself and file times are not recorded.
    std::map<QString, QByteArray> all;
    // Hidden is needed because .local and .config, where most of the installation's records go,
    // start with a dot. System adds entries such as broken links.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all[path] = it.fileInfo().isDir() ? QByteArray("dir")
                                          : QCryptographicHash::hash(file_bytes(path), QCryptographicHash::Sha1);
    }
    return all;
}

// A tree without the type database below `data_home` and the folders on its
// way (rebuilt, never removed, by the uninstall program).
std::map<QString, QByteArray> without_type_database(std::map<QString, QByteArray> all, const QString& data_home) {
    // With a data home of R/home/.local/share this drops R/home, R/home/.local,
    // R/home/.local/share and everything from R/home/.local/share/mime down, while R/home/.config
    // stays. The folders on the way must go too: the rebuilt database keeps them in existence,
    // though the first snapshot did not have them.
    const QString db = data_home + QStringLiteral("/mime");
    std::erase_if(all, [&](const auto& item) {
        // The added slash makes the second test match whole folder names: R/home/.local/sha is a
        // prefix of the database path as text, but is not one of its parent folders.
        return item.first.startsWith(db) || db.startsWith(item.first + QLatin1Char('/'));
    });
    return all;
}

// The pictures a manual shows ("screenshots/NAME") that are not beside it.
QStringList missing_pictures(const QString& manual) {
    // A manual that can't be read, or that names no picture, also gives an empty list, so callers
    // first check that the text refers to screenshots/ at all.
    QStringList missing;
    const QString text = QString::fromUtf8(file_bytes(manual));
    static const QRegularExpression source(QStringLiteral("src=\"(screenshots/[^\"]+)\""));
    for (auto it = source.globalMatch(text); it.hasNext();) {
        // The captured part still begins with screenshots/ and is resolved against the manual's
        // own folder, as a browser would do. A picture of zero bytes counts as missing.
        const QString picture = QFileInfo(manual).dir().filePath(it.next().captured(1));
        if (!QFileInfo(picture).isFile() || QFileInfo(picture).size() == 0)
            missing << picture;
    }
    return missing;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each, and once per row for a slot with a _data partner. State passes between them only
// through root_ and process-wide settings, and init() sets both up anew, so each test can run
// alone.
class installer_qtest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root_;
    // The paths here are worked out from root_ at each call, so none of these helpers may be used
    // before init() has made the folder.
    QString home() const { return root_->filePath(QStringLiteral("home")); }
    QString desktop() const { return home() + QStringLiteral("/Рабочий стол"); }
    QString data_home() const { return home() + QStringLiteral("/.local/share"); }
    QString config_home() const { return home() + QStringLiteral("/.config"); }
    // Takes in the whole temporary root, not just the home: install prefixes such as opt/surel lie
    // beside the home, and leftovers there must show up too.
    std::map<QString, QByteArray> home_tree() const { return without_type_database(tree(root_->path()), data_home()); }
    user_folders folders() const {
        return {fs_path(data_home()), fs_path(config_home()), fs_path(desktop())};
    }
    // Only builds the window. The tests call apply_language() and prepare() themselves, because a
    // version question or new folders can already come out of prepare(), and answers or snapshots
    // have to be in place before it.
    std::unique_ptr<Tmain_form> form(const QString& default_path, const QString& source = source_folder()) {
        return std::make_unique<Tmain_form>(source, folders(), fs_path(default_path));
    }
    // Runs on a fresh home where nothing has written the key yet, hence the extra true that later
    // calls leave out. The result is used without a check.
    void register_version(const char* version) {
        reg_key::open(hive::local_machine, settings_key, true)->write_string("Version", version);
    }

  private slots:
    void initTestCase() {
        // A failure in initTestCase makes Qt Test skip all the other slots, so a missing stage is
        // reported once with its cause and not as a row of unrelated failures.
        QVERIFY2(QFileInfo(source_folder() + QStringLiteral("/tavlar")).isExecutable(),
                 "the installed layout is made by the installer_stage test");
        use_installer_texts();
    }

    // A fresh home with a desktop folder named in user-dirs.dirs (as a Russian desktop has it).
    void init() {
        // Replacing the pointer deletes the previous test's folder with everything in it. The
        // desktop's name has a space and non-Latin letters, so each test that writes there also
        // exercises such paths.
        root_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(desktop());
        QDir().mkpath(config_home());
        QFile dirs(config_home() + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n");
        // Closing writes the buffered text out, so that code reading the folder names afterwards
        // finds the line.
        dirs.close();
        qputenv("HOME", home().toUtf8());
        qputenv("XDG_DATA_HOME", data_home().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_home().toUtf8());
        // This folder is never created, so system-wide default applications can't leak into the
        // xdg-mime answers. The system's shared data stays visible through /usr/share.
        qputenv("XDG_CONFIG_DIRS", root_->filePath(QStringLiteral("etc-xdg")).toUtf8());
        qputenv("XDG_DATA_DIRS", "/usr/share");
        qunsetenv("SUREL_CONFIG_DIR");
        // The updater list and the language are process-wide and outlive the windows of a test.
        // Clearing the list keeps a later apply_language() away from windows already destroyed;
        // tests that want English set it after this.
        tavlar::updater_list().clear();
        tavlar::set_langid(tavlar::lang_russian);
    }
    void cleanup() { tavlar::updater_list().clear(); }

    // The language window's choice re-applies every text of the windows.
    void languageWindowSwitchesTheTexts() {
        auto main = form(root_->filePath(QStringLiteral("p")));
        Tlangform lang;
        // QCOMPARE needs both sides to be of one type, hence the cast. Index 0 of the radio group
        // is Russian and 1 is English, the same numbers that set_langid() takes.
        QCOMPARE(lang.language(), uint8_t(0));
        tavlar::apply_language();
        QCOMPARE(main->windowTitle(), text_of(t_caption, 0));
        QCOMPARE(main->init_path_form->cansel_button->text(), QStringLiteral("Отмена"));
        QCOMPARE(main->no_inst->text(), QStringLiteral("Выход"));
        lang.RadioGroup1->set_item_index(1);
        QCOMPARE(lang.language(), uint8_t(1));
        // Picking a radio button changes only what language() returns. The choice reaches the
        // windows through set_langid() followed by apply_language(), in that order.
        tavlar::set_langid(lang.language());
        tavlar::apply_language();
        QCOMPARE(main->windowTitle(), text_of(t_caption, 1));
        QCOMPARE(main->des1_label->text(), QStringLiteral("This program will install"));
        QCOMPARE(main->shortcut_place->text(), QStringLiteral("Place shortcut on the desktop"));
        QCOMPARE(main->sel_path->toolTip(), QStringLiteral("Select a path to install program"));
        QCOMPARE(main->no_inst->toolTip(), QStringLiteral("Exit without install"));
        QCOMPARE(main->init_path_form->windowTitle(), QStringLiteral("Select path for installation"));
        QCOMPARE(main->init_path_form->cansel_button->text(), QStringLiteral("Cancel"));
        QCOMPARE(main->no_inst->text(), QStringLiteral("Exit"));
    }

    // A whole installation through the window, checked with the desktop's
    // tools, then the uninstall program: every folder as it was found.
    void installsAndUninstallsThroughTheWindow() {
        // Must come before prepare(), which already creates the default folders; taken later, the
        // snapshot would contain folders that the uninstall program is expected to remove.
        const auto before = home_tree();
        tavlar::set_langid(tavlar::lang_english);
        const QString path = root_->filePath(QStringLiteral("opt/surel"));
        auto main = form(root_->filePath(QStringLiteral("default/surel")));
        tavlar::apply_language();
        // No version is registered here, so no question may appear. Nothing would answer it, and
        // the test would hang inside the modal box.
        QVERIFY(main->prepare());
        QCOMPARE(main->created_levels(), 2);
        QCOMPARE(main->shortcut_edit->text(), QStringLiteral("Surel-5 archive (stationary V3.3)"));

        // Two levels below the deepest existing folder; the default's levels go.
        test::box_answers answers;
        // The answer has to be queued before path_editExit(), which returns only once its box is
        // closed; the timer of box_answers keeps firing inside the box's own event loop.
        answers.press(QMessageBox::Ok);
        main->path_edit->setText(path);
        main->path_editExit();
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.seen().at(0).text, QStringLiteral("Directory not exist.Create it?"));
        QCOMPARE(answers.seen().at(0).title, QStringLiteral("Directory not exist."));
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("default"))));
        QCOMPARE(main->install_path(), path);
        // The two levels are now opt and opt/surel. The count was 2 before as well, for default
        // and default/surel, so it is the check that default is gone that shows the exchange.
        QCOMPARE(main->created_levels(), 2);

        // The first answerer is still in scope and still polling, but with an empty queue it
        // returns before touching a window, so the new one handles both boxes of the installation.
        test::box_answers install;
        install.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->inst_button->click();
        QTRY_VERIFY(install.done());
        QCOMPARE(install.seen().at(0).text, QStringLiteral("Install with current settings?"));
        QCOMPARE(install.seen().at(0).title, QStringLiteral("Installation"));
        QCOMPARE(install.seen().at(1).text, QStringLiteral("Installation is successfully finished"));
        QCOMPARE(install.seen().at(1).title, QStringLiteral("OK"));
        QVERIFY(main->finished());

        // The files, copied in list order, equal to their sources.
        const auto record = read_manifest(manifest_file());
        QVERIFY(record);
        QCOMPARE(QString::fromStdString(record->install_path), path);
        QStringList copied;
        // The record also lists the menu and desktop entries and the pictures below screenshots/.
        // Comparing the parent folder leaves just the files copied directly into the prefix, in
        // the order they were recorded.
        for (const manifest_entry& e : record->entries)
            if (e.what == manifest_entry::kind::file && QFileInfo(QString::fromStdString(e.fields[0])).path() == path)
                copied << QFileInfo(QString::fromStdString(e.fields[0])).fileName();
        QCOMPARE(copied, (QStringList{"tavlar", "uninst", "s5tool", "s5as31r.html", "s5as31e.html", "libsurelcom.so.3",
                                      "std.s5t", "std_en.s5t"}));
        QDateTime last;
        for (const QString& name : copied) {
            const QFileInfo target(path + QLatin1Char('/') + name);
            QCOMPARE(file_bytes(target.filePath()), file_bytes(source_folder() + QLatin1Char('/') + name));
            // Rising modification times show that the files were written in list order. Equal
            // times are accepted because several small files can fall within one clock step, and
            // the first file has nothing to compare with.
            QVERIFY(!last.isValid() || target.lastModified() >= last);
            last = target.lastModified();
        }
        QVERIFY(QFileInfo(path + QStringLiteral("/tavlar")).isExecutable());
        // s5tool runs from the install folder: it finds the library copied beside it.
        {
            // The tool gets a settings folder of its own, so whatever it stores stays out of the
            // home that is compared with the first snapshot at the end. run() can't be used here,
            // as it offers no way to change the child's environment.
            QTemporaryDir tool_settings;
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SUREL_CONFIG_DIR"), tool_settings.path());
            tool.setProcessEnvironment(env);
            // With both channels merged, the check below finds the help text whether the tool
            // prints it to standard output or to standard error.
            tool.setProcessChannelMode(QProcess::MergedChannels);
            tool.start(path + QStringLiteral("/s5tool"), {QStringLiteral("help")});
            QVERIFY(tool.waitForFinished(60000));
            QCOMPARE(tool.exitCode(), 0);
            QVERIFY(tool.readAll().contains("download"));
        }
        // The help shows its pictures: every one it names is installed beside it.
        for (const char* manual : {"/s5as31r.html", "/s5as31e.html"}) {
            // Without this check a manual that is empty or has no pictures would pass, since
            // missing_pictures() then returns an empty list.
            QVERIFY(file_bytes(path + QLatin1String(manual)).contains("src=\"screenshots/"));
            QCOMPARE(missing_pictures(path + QLatin1String(manual)), QStringList());
        }

        // Menu entry, desktop entry (named by the shortcut text), both valid.
        const QString menu_entry = data_home() + QStringLiteral("/applications/surel-tavlar.desktop");
        const QString desk_entry = desktop() + QStringLiteral("/Surel-5 archive (stationary V3.3).desktop");
        for (const QString& entry : {menu_entry, desk_entry}) {
            const run_result v = run(QStringLiteral("desktop-file-validate"), {entry});
            // The validator can print warnings and still end with 0, so its output has to be empty
            // as well. This path needs no quotes in the Exec line; the unattended test covers one
            // that does.
            QVERIFY2(v.code == 0 && v.out.isEmpty(), qPrintable(entry + QLatin1Char('\n') + v.out + v.err));
            QVERIFY(file_bytes(entry).contains(("Exec=" + path + "/tavlar %f\n").toUtf8()));
            QVERIFY(file_bytes(entry).contains(("Path=" + path + "\n").toUtf8()));
        }
        QVERIFY(QFileInfo(desk_entry).isExecutable());

        // The archive type by name and by signature, and its default application.
        const QByteArray signature("\x2c\x9b\x00\x13\x10\x5a\x0d", 7);
        // Both files get the same content. The first could be recognized by its extension alone,
        // but the second has none, so it gives the right type only if the signature rule works
        // too.
        for (const QString& name : {QStringLiteral("sample.ss5"), QStringLiteral("no-extension")}) {
            QFile f(root_->filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The signature contains a zero byte, which is why it was built with its length of 7;
            // as a plain C string it would end after two bytes. With 29 * 3 = 87 zero bytes behind
            // it the file has 94 bytes.
            f.write(signature + QByteArray(29 * 3, '\0'));
            f.close();
            const run_result type = run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), f.fileName()});
            QCOMPARE(type.out.trimmed(), QStringLiteral("application/x-surel-archive"));
            // The samples lie inside the root that is snapshotted, so one left behind would make
            // the final comparison fail.
            f.remove();
        }
        const run_result app = run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                                QStringLiteral("application/x-surel-archive")});
        QCOMPARE(app.out.trimmed(), QStringLiteral("surel-tavlar.desktop"));
        QVERIFY(QFileInfo::exists(data_home() + QStringLiteral("/icons/hicolor/scalable/apps/surel-tavlar.svg")));

        // The settings key the viewer looks for.
        auto key = reg_key::open(hive::local_machine, settings_key);
        QVERIFY(key);
        QCOMPARE(key->read_string("Version").value_or(""), std::string("3.3"));
        QCOMPARE(key->read_integer("langid").value_or(-1), 1);
        // The number of folder levels made for the prefix, here opt and opt/surel. The fallback of
        // -1 makes an absent value fail instead of passing for a zero.
        QCOMPARE(key->read_integer("dirdeep").value_or(-1), 2);
        QCOMPARE(key->read_string("desktop_s").value_or(""), std::string("Surel-5 archive (stationary V3.3)"));

        // The uninstall program in the install folder takes everything back.
        const run_result un = run(path + QStringLiteral("/uninst"), {QStringLiteral("--unattended")});
        // The program runs from the folder it has to remove, so its own file and then opt/surel
        // and opt must be gone for the last comparison to hold.
        QVERIFY2(un.code == 0, qPrintable(un.out + un.err));
        QVERIFY(un.out.contains(QStringLiteral("The program is removed")));
        QCOMPARE(home_tree(), before);
    }

    void versionQuestions_data() {
        QTest::addColumn<QString>("registered");
        // QFETCH needs the variable to have the column's exact type, so the text ids are stored as
        // int, and 0 is free to mean that no box is expected.
        QTest::addColumn<int>("question"); // 0: none
        QTest::newRow("same") << "3.3" << int(t_same_found);
        QTest::newRow("older") << "3.2" << int(t_older_found);
        QTest::newRow("newer") << "4.0" << int(t_newer_found);
        // The parts are compared as numbers: in 3.10 the minor 10 is greater than the 3 of 3.3.
        // Compared as text or as a decimal fraction, 3.10 would come out older.
        QTest::newRow("two-digit minor") << "3.10" << int(t_newer_found);
        QTest::newRow("no version shape") << "v3.3" << 0;
    }
    // The question for the registered version; No ends the installer with nothing created.
    void versionQuestions() {
        QFETCH(QString, registered);
        QFETCH(int, question);
        register_version(registered.toLatin1().constData());
        const QString path = root_->filePath(QStringLiteral("p/surel"));
        auto main = form(path);
        tavlar::apply_language();
        test::box_answers answers;
        answers.press(QMessageBox::No);
        const bool shown = main->prepare();
        // When no question is due, the queued No is never used, so this branch checks that nothing
        // was seen rather than waiting for done(). It also shows that a version text of unknown
        // shape doesn't stop the folders from being made.
        if (question == 0) {
            QVERIFY(shown);
            QVERIFY(answers.seen().empty());
            QVERIFY(QFileInfo(path).isDir());
            return;
        }
        QVERIFY(!shown);
        QCOMPARE(answers.seen().size(), size_t(1));
        QCOMPARE(answers.seen()[0].text, text_of(question, 0));
        QCOMPARE(answers.seen()[0].title, QStringLiteral("Warning"));
        // Checks the topmost level, p, and not only p/surel, so a parent folder left behind is
        // noticed too.
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("p"))));
    }

    // A folder that cannot be made: the error box, and the previous path back.
    void pathThatCannotBeCreated() {
        const QString path = root_->filePath(QStringLiteral("surel"));
        auto main = form(path);
        tavlar::apply_language();
        QVERIFY(main->prepare());
        // A regular file in the way makes creating a folder below it fail for every user. A folder
        // without write permission would not stop a test run as root.
        QFile blocker(root_->filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        test::box_answers answers;
        // The first Ok agrees to create the folder, the second closes the error box that follows.
        answers.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->path_edit->setText(blocker.fileName() + QStringLiteral("/below"));
        main->path_editExit();
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.seen()[1].text, QStringLiteral("Не удается создать каталог"));
        QCOMPARE(answers.seen()[1].title, QStringLiteral("Error"));
        QCOMPARE(main->path_edit->text(), path);
        QCOMPARE(main->install_path(), path);
        // The earlier folder must survive the failed change: the window goes back to it, and an
        // installation started now would copy into it.
        QVERIFY(QFileInfo(path).isDir());
        // Cancel on the question also puts the path back, creating nothing.
        test::box_answers cancel;
        cancel.press(QMessageBox::Cancel);
        main->path_edit->setText(root_->filePath(QStringLiteral("other/x")));
        main->path_editExit();
        QTRY_VERIFY(cancel.done());
        QCOMPARE(main->path_edit->text(), path);
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("other"))));
    }

    // Exit asks; OK removes the folders made, deepest first, but not one the user filled.
    void exitRemovesTheCreatedFolders() {
        // None of the three levels exists yet, so prepare() makes a, a/b and a/b/c. The notes file
        // put into a later blocks only that level, while the two below it are empty and can go.
        const QString path = root_->filePath(QStringLiteral("a/b/c"));
        auto main = form(path);
        tavlar::apply_language();
        QVERIFY(main->prepare());
        QCOMPARE(main->created_levels(), 3);
        QFile user_file(root_->filePath(QStringLiteral("a/notes.txt")));
        QVERIFY(user_file.open(QIODevice::WriteOnly));
        user_file.close();
        // The window has to be shown first, or the later check that it is no longer visible would
        // prove nothing.
        main->show();
        test::box_answers keep;
        keep.press(QMessageBox::Cancel);
        main->no_inst->click();
        QTRY_VERIFY(keep.done());
        QVERIFY(main->isVisible());
        QVERIFY(QFileInfo(path).isDir());
        test::box_answers leave;
        leave.press(QMessageBox::Ok);
        main->no_inst->click();
        QTRY_VERIFY(leave.done());
        QCOMPARE(leave.seen()[0].text, QStringLiteral("Прервать установку?"));
        QCOMPARE(leave.seen()[0].title, QStringLiteral("Выход из программы установки"));
        QVERIFY(!main->isVisible());
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("a/b"))));
        QVERIFY(QFileInfo::exists(user_file.fileName()));
    }

    // Without the program beside the installer: the box, the folders taken back, the window closed.
    void programNotFound() {
        // An empty source folder doesn't disturb prepare(); the missing program is noticed only
        // after the install question has been answered.
        QTemporaryDir empty_source;
        const QString path = root_->filePath(QStringLiteral("x/surel"));
        auto main = form(path, empty_source.path());
        tavlar::apply_language();
        QVERIFY(main->prepare());
        main->show();
        test::box_answers answers;
        answers.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->inst_button->click();
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.seen()[1].text, QStringLiteral("Программа не найдена"));
        // Here finished() means that the installer is done, not that it succeeded. A failed copy,
        // in contrast, leaves it false and the window open.
        QVERIFY(main->finished());
        QVERIFY(!main->isVisible());
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("x"))));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(manifest_file().string())));
    }

    // A file that cannot be copied: the box, the window stays open, the copies
    // made so far stay and are recorded for the uninstall program.
    void fileThatCannotBeCopied() {
        // The source holds the first four files of the copying order, so the program itself is
        // found and the copying breaks off at the fifth, s5as31e.html.
        QTemporaryDir partial;
        for (const char* name : {"tavlar", "uninst", "s5tool", "s5as31r.html"})
            QVERIFY(QFile::copy(source_folder() + QLatin1Char('/') + QLatin1String(name),
                                partial.filePath(QLatin1String(name))));
        const QString path = root_->filePath(QStringLiteral("surel"));
        auto main = form(path, partial.path());
        tavlar::apply_language();
        QVERIFY(main->prepare());
        main->show();
        test::box_answers answers;
        answers.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->inst_button->click();
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.seen()[1].text, QStringLiteral("Не удается скопировать файлы"));
        QCOMPARE(answers.seen()[1].title, QStringLiteral("Error"));
        QVERIFY(!main->finished());
        QVERIFY(main->isVisible());
        QVERIFY(QFileInfo::exists(path + QStringLiteral("/s5as31r.html")));
        const auto record = read_manifest(manifest_file());
        QVERIFY(record);
        QVERIFY(record->find(manifest_entry::kind::file, (path + QStringLiteral("/uninst")).toStdString()));
        // Copying comes before registration, so after a failed copy there is a record of files but
        // no settings key that would make the program look installed.
        QVERIFY(!reg_key::exists(hive::local_machine, settings_key));
    }

    // Without the type database tool the registration fails: the box, the window closes.
    void registrationFailure() {
        QTemporaryDir empty_bin;
        const QByteArray path_before = qgetenv("PATH");
        // A search path with nothing in it makes the tool impossible to start while the files
        // themselves can still be copied, so the failure comes from the registration step.
        qputenv("PATH", empty_bin.path().toUtf8());
        auto main = form(root_->filePath(QStringLiteral("surel")));
        tavlar::apply_language();
        QVERIFY(main->prepare());
        main->show();
        test::box_answers answers;
        answers.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->inst_button->click();
        // The click has returned, so both boxes are over and the installation has ended. The path
        // is put back before the checks below, because a failing QVERIFY leaves the function at
        // once and later tests need xdg-mime.
        qputenv("PATH", path_before);
        QTRY_VERIFY(answers.done());
        QCOMPARE(answers.seen()[1].text, QStringLiteral("Не удается зарегистрировать"));
        QCOMPARE(answers.seen()[1].title, QStringLiteral("ERROR"));
        QVERIFY(main->finished());
        QVERIFY(!main->isVisible());
    }

    // The chooser lists the folders of a folder; OK takes the one chosen.
    void pathChooserTakesTheChosenFolder() {
        QDir().mkpath(root_->filePath(QStringLiteral("pick/one")));
        QDir().mkpath(root_->filePath(QStringLiteral("pick/two")));
        auto main = form(root_->filePath(QStringLiteral("pick")));
        tavlar::apply_language();
        QVERIFY(main->prepare());
        // A QVERIFY inside the lambda would leave only the lambda, so the result is carried out in
        // a variable and checked after the click.
        bool listed = false;
        // The timer is set before the click because the click returns only when the chooser
        // closes; it fires inside the chooser's event loop. For the same reason the captured
        // references are still valid when it runs.
        QTimer::singleShot(20, main.get(), [&] {
            auto* chooser = main->init_path_form;
            QStringList names;
            for (int i = 0; i < chooser->DirectoryListBox1->count(); ++i)
                names << chooser->DirectoryListBox1->item(i)->text();
            listed = names.contains(QStringLiteral("one")) && names.contains(QStringLiteral("two"));
            auto items = chooser->DirectoryListBox1->findItems(QStringLiteral("two"), Qt::MatchExactly);
            chooser->DirectoryListBox1->setCurrentItem(items.value(0));
            // The handler is called directly, so the test doesn't depend on whether
            // setCurrentItem() alone reaches it. A missing item gives a null pointer here instead
            // of an index error.
            chooser->DirectoryListBox1Change(items.value(0));
            chooser->ok_button->click();
        });
        main->sel_path->click();
        QVERIFY(listed);
        QCOMPARE(main->install_path(), root_->filePath(QStringLiteral("pick/two")));
        QCOMPARE(main->path_edit->text(), root_->filePath(QStringLiteral("pick/two")));
    }

    // A folder made in the chooser and then "Отмена": the install path keeps
    // its folder (the installation still works) and the folder made goes again.
    void pathChooserCancelKeepsTheInstallPath() {
        const QString path = root_->filePath(QStringLiteral("default/surel"));
        auto main = form(path);
        tavlar::apply_language();
        QVERIFY(main->prepare());
        main->show();
        const QString made = root_->filePath(QStringLiteral("chosen/deeper"));
        // Made once the chooser is up, so that it answers the question, not the chooser.
        std::unique_ptr<test::box_answers> create;
        bool created = false;
        QTimer::singleShot(20, main.get(), [&] {
            auto* chooser = main->init_path_form;
            create = std::make_unique<test::box_answers>();
            create->press(QMessageBox::Ok);
            chooser->path_edit->setText(made);
            // Leaving the field asks (when the window has focus; else the call below does).
            chooser->ok_button->setFocus();
            // If losing the focus has already created the folder, this call finds it present and
            // asks nothing, so the single queued Ok is enough either way.
            chooser->path_editExit();
            // Read before the Cancel click, which takes the folder away again; otherwise the test
            // couldn't tell a folder removed from one never made.
            created = QFileInfo(made).isDir();
            chooser->cansel_button->click();
        });
        main->sel_path->click();
        // The pointer stays null if the timer never fired, so it is tested before use.
        QVERIFY(create && create->done());
        QVERIFY(created);
        QCOMPARE(main->install_path(), path);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(!QFileInfo::exists(root_->filePath(QStringLiteral("chosen"))));

        test::box_answers install;
        install.press(QMessageBox::Ok).press(QMessageBox::Ok);
        main->inst_button->click();
        QTRY_VERIFY(install.done());
        QCOMPARE(install.seen().at(1).text, text_of(t_finished, 0));
        QVERIFY(QFileInfo(path + QStringLiteral("/tavlar")).isExecutable());
    }

    // The unattended installer: answers, a path with awkward characters, no
    // desktop entry when asked, a newer version kept; the uninstaller likewise.
    void unattendedInstallAndUninstall() {
        const auto before = home_tree();
        const QString installer = source_folder() + QStringLiteral("/installer");
        // The space, the dollar sign and the double quotes all need quoting or escaping in the
        // Exec line, which the validator checks below. The three new levels, opt, the one with the
        // odd characters and surel, give the 3 expected later.
        const QString path = root_->filePath(QStringLiteral("opt/my $tools \"x\"/surel"));
        const run_result r = run(installer, {QStringLiteral("--unattended"), QStringLiteral("--prefix"), path,
                                             QStringLiteral("--lang"), QStringLiteral("en"),
                                             QStringLiteral("--no-desktop-shortcut")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(QStringLiteral("Installation is successfully finished")));
        QVERIFY(r.out.contains(path + QStringLiteral("/libsurelcom.so.3")));
        QCOMPARE(QDir(desktop()).entryList(QDir::Files).size(), 0);
        const QString menu_entry = data_home() + QStringLiteral("/applications/surel-tavlar.desktop");
        const run_result v = run(QStringLiteral("desktop-file-validate"), {menu_entry});
        QVERIFY2(v.code == 0 && v.out.isEmpty(), qPrintable(v.out + v.err));
        auto key = reg_key::open(hive::local_machine, settings_key);
        QVERIFY(key);
        QCOMPARE(key->read_string("desktop_s").value_or(""), std::string("Surel-5 archive (stationary V3.3)"));
        QCOMPARE(key->read_integer("langid").value_or(-1), 1);

        // The same version again: replaced, "dirdeep" kept (same folder).
        const run_result again = run(installer, {QStringLiteral("--unattended"), QStringLiteral("--prefix"), path});
        QVERIFY2(again.code == 0, qPrintable(again.out + again.err));
        QVERIFY(again.out.contains(text_of(t_same_found, 0)));
        // The second run finds the folder in place and makes no level, yet the 3 of the first run
        // has to stay. The key was opened before that run, so this also needs reads to show what
        // another process has written since.
        QCOMPARE(key->read_integer("dirdeep").value_or(-1), 3);
        // Without --lang the run is in Russian, and the 1 stored by the first run is replaced.
        QCOMPARE(key->read_integer("langid").value_or(-1), 0);

        // A newer version stays; a path below a file fails; both change nothing.
        key->write_string("Version", "4.0");
        // Taken after the version was changed, and with the type database included: a refused run
        // must not even rebuild that.
        const auto newer_state = tree(root_->path());
        const run_result newer = run(installer, {QStringLiteral("--unattended"), QStringLiteral("--prefix"),
                                                 root_->filePath(QStringLiteral("elsewhere"))});
        QCOMPARE(newer.code, 1);
        QCOMPARE(tree(root_->path()), newer_state);
        // The version is set back first, so that the next run fails because of its path and not
        // because a newer version is registered.
        key->write_string("Version", "3.3");
        const run_result bad = run(installer, {QStringLiteral("--unattended"), QStringLiteral("--prefix"),
                                               path + QStringLiteral("/tavlar/below")});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains(QStringLiteral("Не удается создать каталог")));
        // Usage errors change nothing either; an empty prefix is one (not the default folder).
        const auto usage_state = tree(root_->path());
        // An unsupported language, an empty prefix, a prefix option without a value and an empty
        // language. They end with 2, apart from the 1 of an installation that was refused or
        // failed.
        const QStringList usage_errors[] = {
            {QStringLiteral("--lang"), QStringLiteral("de")},
            {QStringLiteral("--prefix"), QString()},
            {QStringLiteral("--prefix")},
            {QStringLiteral("--lang"), QString()},
        };
        for (const QStringList& args : usage_errors) {
            const run_result usage = run(installer, QStringList{QStringLiteral("--unattended")} + args);
            QVERIFY2(usage.code == 2, qPrintable(args.join(QLatin1Char(' ')) + QLatin1Char('\n') + usage.out + usage.err));
            QVERIFY(usage.err.contains(QStringLiteral("usage:")));
        }
        QCOMPARE(tree(root_->path()), usage_state);

        const run_result un = run(path + QStringLiteral("/uninst"), {QStringLiteral("--unattended")});
        QVERIFY2(un.code == 0, qPrintable(un.out + un.err));
        // One uninstall undoes both runs: the second found the first one's files and folders in
        // place, and the record still has to list them as the installation's own.
        QCOMPARE(home_tree(), before);
        // The record went with the installation, so the copy in the source folder has nothing to
        // remove and reports that with 1.
        const run_result none = run(source_folder() + QStringLiteral("/uninst"), {QStringLiteral("--unattended")});
        QCOMPARE(none.code, 1);
    }

    // Installing into the folder the installer runs from keeps the files (nothing to copy).
    void installIntoItsOwnFolder() {
        // Works on a copy, because both programs write to the folder they are given and the stage
        // is shared by the other tests. QFile::copy keeps the permissions, so the copied installer
        // can be started.
        const QString own = root_->filePath(QStringLiteral("distribution"));
        QDir().mkpath(own);
        for (const QString& name : QDir(source_folder()).entryList(QDir::Files))
            QVERIFY(QFile::copy(source_folder() + QLatin1Char('/') + name, own + QLatin1Char('/') + name));
        const QByteArray program = file_bytes(own + QStringLiteral("/tavlar"));
        // The prefix ends in a slash, so the two folders differ as text; only a comparison of the
        // real locations shows that source and target are the same.
        const run_result r = run(own + QStringLiteral("/installer"),
                                 {QStringLiteral("--unattended"), QStringLiteral("--prefix"), own + QStringLiteral("/")});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QCOMPARE(file_bytes(own + QStringLiteral("/tavlar")), program);
        const run_result un = run(own + QStringLiteral("/uninst"), {QStringLiteral("--unattended")});
        QVERIFY2(un.code == 0, qPrintable(un.out + un.err));
        // The program file was there before the installation and was not copied, so the uninstall
        // program must leave it.
        QCOMPARE(file_bytes(own + QStringLiteral("/tavlar")), program);
    }

    // Files and settings the user had before stay after the uninstall.
    void uninstallKeepsWhatWasThereBefore() {
        QDir().mkpath(data_home() + QStringLiteral("/mime/packages"));
        QFile other(data_home() + QStringLiteral("/mime/packages/other.xml"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
                    "<mime-type type=\"application/x-other\"><glob pattern=\"*.oth\"/></mime-type></mime-info>\n");
        other.close();
        QFile list(config_home() + QStringLiteral("/mimeapps.list"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/plain=editor.desktop;\napplication/x-surel-archive=mine.desktop;\n");
        list.close();
        register_version("3.2");
        // A value of the user's in the same key. The key existed before the installation, so only
        // the installation's own values may be taken out of it, never the whole key.
        reg_key::open(hive::local_machine, settings_key)->write_string("speed", "9600");
        // The user's own files at the installation's names, and beside the type database.
        const QString path = root_->filePath(QStringLiteral("surel"));
        // Three of these stand at names the installation writes to and have to be set aside: the
        // template, the uninstall program and the desktop entry, named in Russian because the run
        // gets no --lang. The other two are never written to and must simply survive.
        const QStringList users = {path + QStringLiteral("/std.s5t"), path + QStringLiteral("/uninst"),
                                   desktop() + QLatin1Char('/') + text_of(t_shortcut_text, 0) + QStringLiteral(".desktop"),
                                   data_home() + QStringLiteral("/mime/my-backup/types.bak"),
                                   home() + QStringLiteral("/Documents/Surel archives/1234/a.ss5")};
        for (const QString& name : users) {
            QDir().mkpath(QFileInfo(name).path());
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file contains its own path, so two files put back in each other's place would
            // be noticed.
            f.write("user's " + name.toUtf8());
        }

        const run_result r = run(source_folder() + QStringLiteral("/installer"),
                                 {QStringLiteral("--unattended"), QStringLiteral("--prefix"), path});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains(text_of(t_older_found, 0)));
        QVERIFY(r.out.contains(text_of(t_set_aside, 0)));
        // The user's file of this name was written without execute permission, so this shows that
        // the installation's program stands there now; the next step starts it.
        QVERIFY(QFileInfo(path + QStringLiteral("/uninst")).isExecutable());
        const run_result un = run(path + QStringLiteral("/uninst"), {QStringLiteral("--unattended")});
        QVERIFY2(un.code == 0, qPrintable(un.out + un.err));
        for (const QString& name : users)
            QCOMPARE(file_bytes(name), "user's " + name.toUtf8());
        QVERIFY(un.out.contains(text_of(t_put_back, 0)));
        QVERIFY(un.out.contains(text_of(t_left_on_purpose, 0)));
        // No archive folder was ever set in this test, so the one reported is the default place
        // below the user's documents.
        QVERIFY2(un.out.contains(text_of(t_archives, 0) + QStringLiteral(": ") + home() +
                                 QStringLiteral("/Documents/Surel archives")),
                 qPrintable(un.out));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("/tavlar")));

        QCOMPARE(file_bytes(list.fileName()),
                 QByteArray("[Default Applications]\ntext/plain=editor.desktop;\napplication/x-surel-archive=mine.desktop;\n"));
        QVERIFY(QFileInfo::exists(other.fileName()));
        QVERIFY(QFileInfo::exists(data_home() + QStringLiteral("/mime/mime.cache")));
        // The sample has both the extension and the signature, so either rule left in the rebuilt
        // database would still give the removed type. What the system calls the file instead
        // doesn't matter.
        QFile sample(root_->filePath(QStringLiteral("x.ss5")));
        QVERIFY(sample.open(QIODevice::WriteOnly));
        sample.write(QByteArray("\x2c\x9b\x00\x13\x10\x5a\x0d", 7));
        sample.close();
        const run_result type = run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                                                 sample.fileName()});
        QVERIFY(!type.out.contains(QStringLiteral("surel")));
        auto key = reg_key::open(hive::local_machine, settings_key);
        QVERIFY(key);
        QCOMPARE(key->read_string("speed").value_or(""), std::string("9600"));
        // The version was there as 3.2 before the installation, and it goes all the same: the
        // uninstall program doesn't bring the older number back.
        QVERIFY(!key->has_value("Version"));
        QVERIFY(!key->has_value("desktop_s"));
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included after
// it; without that the slots are not found and the program doesn't link.
QTEST_MAIN(installer_qtest)
#include "installer_qtest.moc"
