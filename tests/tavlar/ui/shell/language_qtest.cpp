// The language switch while the program runs: every text of every window,
// shown or hidden, follows at once.
#include "gui_support.h"

#include "ui/acquisition/download_page.h"

#include "ui/shell/aboutun.h"
#include "ui/acquisition/acq_state.h"
#include "ui/excel/selxls.h"
#include "ui/common/controls.h"
#include "ui/shell/mainun.h"
#include "ui/shell/para_file_form_un.h"
#include "ui/common/shell_state.h"
#include "ui/common/vistodta.h"
#include "ui/viewing/viewing_windows.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace tavlar;

namespace {

// Every caption, text, hint, item and tab text of a window and its controls.
QStringList visible_texts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    // The search goes down through all levels and takes hidden children too, but not the window
    // itself, which is therefore put in front.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        texts << w->toolTip();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        // The base class covers push buttons, tool buttons, check boxes and radio buttons in one
        // test.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
            // Read apart from the items: in an editable list the text in the field need not be one
            // of them.
            texts << c->currentText();
        }
    }
    // Actions are not widgets, so the loop above does not meet them. A text may be collected
    // twice, which harms neither the search for Cyrillic letters nor the comparison of two such
    // lists.
    for (QAction* a : window->findChildren<QAction*>())
        texts << a->text();
    // A menu is a widget, but its title is none of the texts read in the loop above.
    for (QMenu* m : window->findChildren<QMenu*>())
        texts << m->title();
    return texts;
}

} // namespace

// The expected texts are written out here in both languages, so a changed caption in the program
// has to be changed here as well.
class LanguageTest : public QObject {
    Q_OBJECT
  private slots:
    void english_reaches_every_window_and_back() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        app_windows_t& w = app_windows();
        Tmainform* main = w.mainform;
        // Checked before the switch, so that the English text further down is proved to come from
        // the click.
        QCOMPARE(main->askbutton->text(), QStringLiteral("Загрузить архив"));

        // There is no restart and no window is reopened between this click and the checks, so
        // whatever they read was changed by the click itself.
        main->englang_item->trigger();
        QCOMPARE(langid(), lang_english);
        QVERIFY(main->englang_item->isChecked());
        QVERIFY(!main->ruslang_item->isChecked());
        // Stored while the program still runs, not at close; 1 stands for English and 0 for
        // Russian.
        QCOMPARE(box.key()->read_integer("langid"), 1);

        // A sample of the main window.
        QCOMPARE(main->windowTitle(), QStringLiteral("Archive of stationary flow meter \"SUREL-5\""));
        QCOMPARE(main->askbutton->text(), QStringLiteral("Load archive"));
        QCOMPARE(main->askbutton->toolTip(), QStringLiteral("Load the archive from device"));
        QCOMPARE(main->pagecontrol1->tabText(4), QStringLiteral("Tuning of archives"));
        QCOMPARE(main->file_item->title(), QStringLiteral("&File"));
        QCOMPARE(main->params_item->text(), QStringLiteral("&Parameters"));
        QCOMPARE(main->arcsell_combo->currentText(), QStringLiteral("hour"));
        QCOMPARE(main->radio_connecttype->findChild<QAbstractButton*>(QStringLiteral("radio_connecttype2"))->text(),
                 QStringLiteral("RS-485 network (Modbus RTU)"));
        QCOMPARE(main->serial_edit->text(), QStringLiteral("unknown"));
        // This text is asked for by number and need not stand in a control, so the walk over the
        // windows could miss it.
        QCOMPARE(main->loadp->link_state_text(13), QStringLiteral("Erasing archive"));
        QCOMPARE(main->savearc_dlg->windowTitle(), QStringLiteral("Save the archive to file"));
        QCOMPARE(main->savearc_dlg->nameFilters(),
                 QStringList({QStringLiteral("Archive of stationary \"Surel-5\" (*.ss5)"),
                              QStringLiteral("Microsoft Excel file (*.xls)"),
                              QStringLiteral("Excel workbook (xlsx) (*.xlsx)")}));
        QCOMPARE(main->savtxt_dialog->nameFilters(),
                 QStringList({QStringLiteral("Text file (*.txt)"), QStringLiteral("*.* (*.*)")}));
        // The help file goes with the language, and each of the two windows holds its own copy of
        // the name.
        QCOMPARE(main->help_file, QStringLiteral("s5as31e.html"));
        QCOMPARE(w.param_form->help_file, QStringLiteral("s5as31e.html"));
        // Windows that are not shown follow too.
        QVERIFY(!w.par_envir_form->isVisible());
        QCOMPARE(w.par_envir_form->windowTitle(), QStringLiteral("Parameters of environment"));
        QCOMPARE(w.par_envir_form->explorer_button->text(), QStringLiteral("Explorer"));
        QCOMPARE(w.par_envir_form->arc_xls_report_style_combo->itemText(1),
                 QStringLiteral("report of type \"Belarus\""));
        QCOMPARE(w.AboutBox->Label2->text(), QStringLiteral("stationary flow meter"));
        QCOMPARE(w.selxls_frm->nestarc_xls_save_box->text(),
                 QStringLiteral("save archive of abnormal and special situations"));
        QCOMPARE(w.nestarc_form->nstime_type_combo->currentText(), QStringLiteral("any abnormal situations"));

        // Nothing Russian is left anywhere: walk every window's controls.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // topLevelWidgets returns hidden windows as well. On a failure the message gives the
            // window's object name and the text that was left, for example one holding "З"
            // (U+0417), which lies in the range U+0400 to U+04FF that has_cyrillic tests.
            for (const QString& text : visible_texts(window))
                QVERIFY2(!test::has_cyrillic(text),
                         qPrintable(window->objectName() + QStringLiteral(": ") + text));
        }

        // The way back matters too: a text that was set for English but has no Russian counterpart
        // would show up here.
        main->ruslang_item->trigger();
        QCOMPARE(box.key()->read_integer("langid"), 0);
        QCOMPARE(main->askbutton->text(), QStringLiteral("Загрузить архив"));
        QCOMPARE(w.par_envir_form->cancel_button->text(), QStringLiteral("Отмена"));
        // The two spaces before the last word belong to the expected caption.
        QCOMPARE(w.selxls_frm->windowTitle(), QStringLiteral("Выбор архивов для  сохранения"));
        QCOMPARE(main->help_file, QStringLiteral("s5as31r.html"));
    }

    void clicking_english_twice_is_the_same_as_once() {
        test::sandbox box;
        box.install();
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        main->englang_item->trigger();
        // Taken after the first click, so the lists compared are both English and differ only if
        // the second click changes something.
        const QStringList once = visible_texts(main);
        // Neither 0 nor 1, so the 1 read at the end can come only from the second click.
        box.key()->write_integer("langid", 7); // shows that the second click writes again
        main->englang_item->trigger();
        QCOMPARE(visible_texts(main), once);
        QCOMPARE(box.key()->read_integer("langid"), 1);
        // A checkable action that stands alone flips at every trigger, so a second click would
        // clear the mark; here it has to stay.
        QVERIFY(main->englang_item->isChecked());
    }

    void stored_language_applies_at_start() {
        test::sandbox box;
        // The true stores "nastr_needed" as 0, and the 1 goes into "langid" before the program is
        // built. Nothing is clicked afterwards, so the English texts come from the stored value.
        box.install(true, 1);
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        QVERIFY(main->englang_item->isChecked());
        QCOMPARE(main->port_label->text(), QStringLiteral("Port:"));
        QCOMPARE(app_windows().AboutBox->Label1->text(),
                 QStringLiteral("Program for receiving and viewing of archive from"));
    }
};

QTEST_MAIN(LanguageTest)
#include "language_qtest.moc"
