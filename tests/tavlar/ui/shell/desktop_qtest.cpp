// What a desktop user expects of the main window: Qt's own texts in the
// interface language, the help window following a switch, keyboard
// shortcuts, and the window where it was left.
#include "gui_support.h"

#include "ui/common/shell_state.h"
#include "ui/shell/help_form.h"
#include "ui/shell/mainun.h"

#include <QAction>
#include <QFileDialog>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace tavlar;

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void qt_texts_and_help_follow_the_language() {
        test::sandbox box;
        box.install();
        QFile::copy(QStringLiteral(TAVLAR_HELP_DIR "/s5as31r.html"), box.program() + QStringLiteral("s5as31r.html"));
        QFile::copy(QStringLiteral(TAVLAR_HELP_DIR "/s5as31e.html"), box.program() + QStringLiteral("s5as31e.html"));
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        // Qt's standard buttons and dialogs speak Russian with the interface.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        main->sod_item->trigger();
        QVERIFY(app_windows().help_form->isVisible());
        QVERIFY(app_windows().help_form->help_browser->source().path().endsWith(QStringLiteral("s5as31r.html")));

        main->englang_item->trigger();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(app_windows().help_form->help_browser->source().path().endsWith(QStringLiteral("s5as31e.html")));
        main->ruslang_item->trigger();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QVERIFY(app_windows().help_form->help_browser->source().path().endsWith(QStringLiteral("s5as31r.html")));
    }

    void shortcuts_open_save_and_quit() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->show();
        QApplication::setActiveWindow(main);
        QTRY_VERIFY(main->isActiveWindow());
        test::modal_script script;
        script.reject().press(QMessageBox::Ok);
        QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
        QApplication::setActiveWindow(main); // the closed dialog leaves no active window offscreen
        QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(script.done(), qPrintable(QString::number(script.seen().size())));
        QCOMPARE(script.seen().at(0).object_name, QStringLiteral("Openarc1_dlg"));
        QCOMPARE(script.seen().at(1).text, QStringLiteral("Нечего сохранять"));
        QApplication::setActiveWindow(main);
        QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!main->isVisible());
    }

    void window_comes_back_where_it_was_left() {
        test::sandbox box;
        box.install();
        QSize left_size;
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            main->resize(main->width() + 120, main->height() + 80);
            left_size = main->size();
            QVERIFY(main->close());
        }
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        QCOMPARE(main->size(), left_size);
        // It still never shrinks below its start-up size.
        QVERIFY(main->minimumWidth() < left_size.width());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_qtest.moc"
