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
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace tavlar;

// Runs the whole program inside a sandbox and drives its main window through menu actions, key
// presses and resizing, then reads the result back from the widgets. Each test installs its own
// sandbox, builds a tavlar_application from the sandbox's options and calls start(); only after
// that are the windows taken from app_windows(). The sandbox is declared before the program, so it
// is destroyed after it, also when a failed check returns early. Modal windows are answered by a
// script queued before the keys that open them.
class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void qt_texts_and_help_follow_the_language() {
        test::sandbox box;
        box.install();
        // Both languages' pages are put in place before the program starts, because the test
        // switches between them while the help window is open.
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
        // "Cancel" is the source text itself, which translate() returns when no installed
        // translator has an entry, so this shows that the Russian texts no longer apply.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        QVERIFY(app_windows().help_form->help_browser->source().path().endsWith(QStringLiteral("s5as31e.html")));
        main->ruslang_item->trigger();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
        QVERIFY(app_windows().help_form->help_browser->source().path().endsWith(QStringLiteral("s5as31r.html")));
    }

    void help_goes_back_and_forward_finds_and_keeps_the_place() {
        test::sandbox box;
        box.install();
        for (const char* name : {"s5as31r.html", "s5as31e.html"})
            QFile::copy(QStringLiteral(TAVLAR_HELP_DIR "/") + QLatin1String(name), box.program() + QLatin1String(name));
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->sod_item->trigger();
        Thelp_form* help = app_windows().help_form;
        QTextBrowser* b = help->help_browser;
        QVERIFY(!help->back_button->isEnabled());
        QCOMPARE(help->back_button->text(), QStringLiteral("Назад"));

        // A link followed, then back and forward with the buttons and Alt+arrows.
        QUrl files = b->source();
        // Only the fragment of the current address changes, so the same page stays loaded and the
        // jump becomes a new history step that Back can undo.
        files.setFragment(QStringLiteral("files"));
        b->setSource(files);
        QVERIFY(help->back_button->isEnabled());
        help->back_button->click();
        // One step back restores the place where the menu item had opened the help, so the
        // fragment is that of the opening address.
        QCOMPARE(b->source().fragment(), QStringLiteral("context-99"));
        QVERIFY(help->forward_button->isEnabled());
        help->activateWindow();
        // Shortcuts and hasFocus() depend on the active window, so the key presses below must wait
        // for the activation.
        QTRY_VERIFY(help->isActiveWindow());
        QTest::keyClick(b, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(b->source().fragment(), QStringLiteral("files"));
        QTest::keyClick(b, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(b->source().fragment(), QStringLiteral("context-99"));

        // Ctrl+F goes to the find field; Enter selects the next match, or says there is none.
        QTest::keyClick(b, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(help->find_edit->hasFocus());
        QTest::keyClicks(help->find_edit, QStringLiteral("Excel"));
        QTest::keyClick(help->find_edit, Qt::Key_Return);
        QCOMPARE(b->textCursor().selectedText(), QStringLiteral("Excel"));
        QVERIFY(!help->not_found_label->isVisible());
        help->find_edit->setText(QStringLiteral("no such words here"));
        QTest::keyClick(help->find_edit, Qt::Key_Return);
        QVERIFY(help->not_found_label->isVisible());

        // The reader under the section "report" stays there in the other language.
        b->scrollToAnchor(QStringLiteral("report"));
        // The place is compared by anchor name, not by scroll offset, since the same section can
        // lie at a different height in the other language. Both pages must therefore keep the same
        // anchor names.
        QCOMPARE(help->anchor_at_top(), QStringLiteral("report"));
        main->englang_item->trigger();
        QVERIFY(b->source().path().endsWith(QStringLiteral("s5as31e.html")));
        QCOMPARE(help->anchor_at_top(), QStringLiteral("report"));
        QCOMPARE(help->back_button->text(), QStringLiteral("Back"));
        main->ruslang_item->trigger();
        QCOMPARE(help->anchor_at_top(), QStringLiteral("report"));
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
        // The answers are used in the order the windows appear: the file dialog of Ctrl+O is
        // rejected, then the message box of Ctrl+S gets OK. They are queued first because a modal
        // window holds up the key click that opened it.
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
            // The inner block ends the first run before the second begins. The sandbox and
            // left_size live outside it, so the second run starts from what the first one left
            // behind.
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            // The size must differ from the start-up one, or the comparison below would pass with
            // nothing restored: a width of 800 would become 920.
            main->resize(main->width() + 120, main->height() + 80);
            // Read back instead of calculated, as a window's size limits can alter what resize()
            // asked for.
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

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(DesktopTest)
#include "desktop_qtest.moc"
