// The viewer's archive views driven as a user does: open, Parameters page,
// Report tab (equal to s5tool's report), kind and period, the display
// parameters, the abnormal situations, saving, printing and the failures.
#include "archive_fixture.h"
#include "gui_support.h"

#include "ui/common/shell_state.h"
#include "ui/excel/selxls.h"
#include "ui/excel/xls_export.h"
#include "ui/shell/mainun.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"
#include "ui/viewing/table_view.h"
#include "ui/viewing/text_output.h"
#include "ui/viewing/view_pages.h"
#include "ui/viewing/viewing_windows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "ui/common/vistodta.h"

using namespace tavlar;

namespace {

// Picks the item of a list as a user does (the change rule runs).
void choose(QComboBox* list, int index) {
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user,
    // so the signal is emitted by hand. It goes out even when the index was already current, just
    // as when a user picks the same item again.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The overload for tenumcombo emits no signal by hand; it has the list apply the text now shown.
// The static type of the pointer decides which overload a call takes.
void choose(tenumcombo* list, int index) {
    list->setCurrentIndex(index);
    list->apply_shown_text();
}

// A period end as s5tool takes it.
QString tool_time(int year, int month, int day, int hour, int minute) {
    // Every part is padded with zeros, so 1 December 2008 at 6:00 becomes 2008-12-01T06:00.
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d", year, month, day, hour, minute);
}

// Both ends go to s5tool to the minute, so a report over a period that came from mouse pixels can
// still be compared letter for letter.
QStringList tool_period(const report_period& p) {
    return {QStringLiteral("--from"), tool_time(p.start_year, p.start_month, p.start_day, p.start_hour, p.start_minute),
            QStringLiteral("--to"), tool_time(p.end_year, p.end_month, p.end_day, p.end_hour, p.end_minute)};
}

// The time (axis key) of the middle point the graph draws; 0 without points.
double middle_key(graph_page* graph) {
    // The result is a coordinate of the chart's time axis, which is the instant less the page's
    // offset(), and that is the form read_out takes. With 5 points the one at index 2 is used,
    // with a single point the one at index 0.
    const auto* data = graph->Chart1->graph(0)->data().data();
    return data->isEmpty() ? 0.0 : data->at(data->size() / 2)->key;
}

// Drags the mouse over the chart from one pixel to another.
void drag(QWidget* chart, Qt::MouseButton button, QPoint from, QPoint to) {
    // Press, move and release are three separate events, so the chart sees the pointer at the
    // target before the button goes up. The left button draws a zoom rectangle, the right one
    // pans.
    QTest::mousePress(chart, button, {}, from);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, button, {}, to);
}

// The sheets of a workbook as gnumeric's ssconvert reads them, as CSV texts;
// the conversion must succeed without a word on standard error.
QStringList ssconvert_sheets(const QString& book, int sheets) {
    // ssconvert -S writes one file per sheet and puts the sheet's number in place of %n, counted
    // from 0.
    const QString pattern = book + QStringLiteral(".%n.csv");
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {QStringLiteral("-S"), book, pattern});
    // Any failure, a missing program and a timeout included, gives an empty list; callers catch it
    // by comparing the size of the list with the number of sheets they asked for.
    if (!p.waitForFinished(30000) || p.exitCode() != 0 || !p.readAllStandardError().isEmpty())
        return {};
    QStringList out;
    // For three sheets of book.xlsx the files book.xlsx.0.csv to book.xlsx.2.csv are read; if one
    // cannot be opened, the whole result is empty rather than shorter.
    for (int i = 0; i < sheets; ++i) {
        QFile f(book + QStringLiteral(".%1.csv").arg(i));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        out << QString::fromUtf8(f.readAll());
    }
    return out;
}

// A file that cannot be opened gives an empty text, so a comparison with a non-empty expected text
// fails instead of stopping the run.
QString file_text(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Receives the desktop's "open this file" requests instead of a text editor.
class url_catcher : public QObject {
    Q_OBJECT
  public slots:
    // QDesktopServices finds this method by its name through the meta-object, so it must stay a
    // slot and keep the name given to setUrlHandler.
    void open(const QUrl& url) { urls << url; }

  public:
    // Requests are kept in order of arrival. The template test compares the whole list, so one
    // request too many fails as surely as a missing one.
    QList<QUrl> urls;
};

// Qt Test runs each private slot as a test of its own. Nearly all of them begin with a fresh
// session, so no test relies on what another one left open.
class ViewerTest : public QObject {
    Q_OBJECT
  private:
    // A running program with the windows the tests touch. The base class is constructed before the
    // members below, so app_windows() and box can already be used in their initialisers.
    struct session : test::program_window {
        Tparam_form* params = app_windows().param_form;
        Tnestarc_form* abnormal = app_windows().nestarc_form;
        // The archive lies in the sandbox's home folder, and the checks of the title, the status
        // line and the recent list compare with this very path.
        QString file = test::generated_archive(box.home() + QStringLiteral("/demo.ss5"));

        // s5tool's report of the open file with the viewer's date format.
        QString tool(QStringList args) {
            // The two prepends run in reverse order: the file first, then the command. Thus
            // tool({"--kind", "day"}) calls report, the file, --kind day, and last the date
            // format. The format is read from the document at each call, so it is the one in force
            // at that moment.
            args.prepend(file);
            args.prepend(QStringLiteral("report"));
            args << QStringLiteral("--date-format") << QString::fromStdString(doc().date_pattern());
            return test::s5tool_output(args);
        }
    };

  private slots:
    void opening_by_the_dialog_shows_parameters_and_report() {
        session s;
        // The script has to be ready before the click, because the click opens a modal dialog and
        // the next statement runs only after that dialog has been answered.
        test::modal_script script;
        script.then(test::pick_file(s.file));
        s.main->speedopen->click();
        QVERIFY(script.done());

        QCOMPARE(s.main->serial_edit->text(), QStringLiteral("4321"));
        QCOMPARE(s.main->sreda_edit->text(), QStringLiteral("Вода/пар"));
        QVERIFY(!s.main->vtot_edit->text().isEmpty());
        // Only the shape is checked: two digits for day and month, four for the year, and an hour
        // that may have a single digit, as in 01.12.2008 6:00.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d+:\\d\\d$"))
                    .match(s.main->dtime_edit->text())
                    .hasMatch());
        QVERIFY(s.main->descr_prib_edit->isEnabled());
        QCOMPARE(s.main->pagecontrol1->currentWidget(), s.main->report_sheet);
        QVERIFY(s.params->isVisible());
        QVERIFY(!s.params->min_win_box->isChecked());
        // Without options s5tool reports the hour archive over its whole length, so this also
        // shows which kind and period the viewer starts with after a load.
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({}));
        QVERIFY(s.main->windowTitle().endsWith(QStringLiteral("demo.ss5")));
        QVERIFY(s.main->status_label->text().contains(QStringLiteral("4321")));
        QVERIFY(s.main->status_label->text().startsWith(QStringLiteral("Архив из файла ") + s.file));
        // The 100 ms timer enables the buttons that need an archive.
        QTRY_VERIFY(s.main->nestarc_button->isEnabled());
        // No second wait is needed, since the wait above has already let the timer run.
        QVERIFY(s.main->parotobr_button->isEnabled());
        // The newest file stands first in the recent list.
        QCOMPARE(s.main->recent->entries()[0], s.file.toStdString());
        // The temporary report file is in the archive folder.
        QVERIFY(QFileInfo::exists(shell().archive_folder + QStringLiteral("_arctms_.tx_")));
    }

    void kind_and_period_follow_the_controls() {
        session s;
        s.main->open_archive_file(s.file);
        // The list's indexes are 0 for minute, 1 for hour and 2 for day.
        choose(s.main->arcsell_combo, 0);
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--kind", "minute"}));
        choose(s.main->arcsell_combo, 2);
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--kind", "day"}));

        // A free period: Apply is off until a picker changes, and applies it.
        choose(s.main->arcsell_combo, 1);
        QVERIFY(!s.params->timediap_apply->isEnabled());
        s.params->startdiap_DatePicker->setDate(QDate(2008, 12, 1));
        s.params->startdiap_time->setTime(QTime(6, 0));
        s.params->enddiap_DatePicker->setDate(QDate(2008, 12, 2));
        s.params->enddiap_time->setTime(QTime(18, 30));
        QVERIFY(s.params->timediap_apply->isEnabled());
        s.params->timediap_apply->click();
        QVERIFY(!s.params->timediap_apply->isEnabled());
        // The hour archive is chosen here and is s5tool's default, so no --kind is passed.
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--from", "2008-12-01T06:00", "--to", "2008-12-02T18:30"}));
        // The status line writes hours without a leading zero and minutes with two digits, unlike
        // the form s5tool takes on its command line.
        QVERIFY(s.main->status_label->text().contains(QStringLiteral("01.12.2008 6:00 - 02.12.2008 18:30")));
        // A narrow window shortens the long path in the middle: the period at the end stays in view.
        const QSize wide = s.main->size();
        // Only the width shrinks; the height stays, so that nothing but the room for the status
        // line changes.
        s.main->resize(s.main->minimumSizeHint().width(), wide.height());
        elided_label* status = s.main->status_label;
        // The new width reaches the label through the layout, perhaps later than the resize call.
        // Without this wait the checks below could run on a label that still shows its whole text.
        QTRY_VERIFY(status->width() < status->fontMetrics().horizontalAdvance(status->text()));
        QVERIFY2(status->shown_text().endsWith(QStringLiteral("01.12.2008 6:00 - 02.12.2008 18:30")),
                 qPrintable(status->shown_text()));
        // The path gives way first: its start and end, the serial number and the period stay.
        QVERIFY2(status->shown_text().startsWith(QStringLiteral("Архив из файла ") + s.file.left(4)),
                 qPrintable(status->shown_text()));
        QVERIFY2(status->shown_text().contains(QStringLiteral("ss5; серийный номер 4321; период ")),
                 qPrintable(status->shown_text()));
        // The shortened text is measured against contentsRect, the room really left for drawing,
        // and not against the label's outer width.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->shown_text()) <= status->contentsRect().width());
        // What the narrow label leaves out can still be read in the tool tip, and text() itself
        // remains whole.
        QCOMPARE(status->toolTip(), status->text());
        // The old width comes back before the next steps, which have nothing to do with
        // shortening.
        s.main->resize(wide);

        // A month report switches to the day archive; a day report to the hour archive.
        choose(s.params->report_type_combo, 1);
        QCOMPARE(s.main->arcsell_combo->currentIndex(), 2);
        QVERIFY(s.params->arc_month_sel_gr->isVisible() && !s.params->arc_timed_sel_gr->isVisible());
        s.params->monthsel_month_edit->setValue(11);
        s.params->monthsel_year_edit->setValue(2008);
        s.params->timediap_apply_monthsel->click();
        // The chosen month runs from its first minute to 23:59 of its last day, which for November
        // 2008 is the 30th.
        QCOMPARE(s.main->RichEd->toPlainText(),
                 s.tool({"--kind", "day", "--from", "2008-11-01T00:00", "--to", "2008-11-30T23:59"}));
        choose(s.params->report_type_combo, 2);
        QCOMPARE(s.main->arcsell_combo->currentIndex(), 1);
        // The order of these four settings matters. The year comes first because it decides the
        // length of February, and day 31 is set while January still allows it. The change to
        // February must then pull the day back to 29; in a year that is not a leap year it would
        // be 28.
        s.params->daysel_year_edit->setValue(2008);
        s.params->daysel_month_edit->setValue(1);
        s.params->daysel_day_edit->setValue(31);
        s.params->daysel_month_edit->setValue(2);
        QCOMPARE(s.params->daysel_day_edit->value(), 29); // February 2008
        s.params->daysel_month_edit->setValue(12);
        s.params->daysel_day_edit->setValue(10);
        s.params->timediap_apply_daysel->click();
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--from", "2008-12-10T00:00", "--to", "2008-12-10T23:59"}));
        // The minute archive while a day report is chosen makes it a free period.
        choose(s.main->arcsell_combo, 0);
        // Back at 0, the free period: a day report is made from the hour archive, so it cannot
        // stand beside the minute archive.
        QCOMPARE(s.params->report_type(), 0);
        QVERIFY(s.params->arc_timed_sel_gr->isVisible());

        // "Reduce window" leaves only the check box; a new load shows the window whole.
        s.params->min_win_box->click();
        // The window now ends above the top edge of the period group, so the group lies wholly
        // outside it.
        QVERIFY(s.params->height() < s.params->arc_timed_sel_gr->y());
        s.main->open_archive_file(s.file);
        QVERIFY(!s.params->min_win_box->isChecked());
        QVERIFY(s.params->height() > s.params->arc_timed_sel_gr->y() + s.params->arc_timed_sel_gr->height());
    }

    // The read-out belongs to one drawn series. Text left from the hour graph would describe a
    // point that the minute graph may not have.
    void the_graph_read_out_goes_with_a_kind_switch() {
        session s;
        s.main->open_archive_file(s.file);
        s.main->pagecontrol1->setCurrentWidget(s.main->graph_sheet);
        graph_page* graph = s.main->graph_panel;
        graph->read_out(middle_key(graph));
        const QString hour_value = graph->gr_pos_edit->text();
        QVERIFY(!hour_value.isEmpty());
        choose(s.main->arcsell_combo, 0);
        QVERIFY2(graph->gr_pos_edit->text().isEmpty(), qPrintable(graph->gr_pos_edit->text()));
        // The key is taken anew because the minute series has its own points and its own middle.
        graph->read_out(middle_key(graph));
        QVERIFY(!graph->gr_pos_edit->text().isEmpty());
        // A text equal to the earlier one would mean that the value was still read from the hour
        // series.
        QVERIFY(graph->gr_pos_edit->text() != hour_value);
    }

    void the_table_copies_its_selection_and_exports_csv() {
        session s;
        s.main->open_archive_file(s.file);
        choose(s.main->arcsell_combo, 0);
        table_view* view = s.main->StringGrid1;
        QVERIFY(!view->isVisible());
        s.main->table_button->click();
        QVERIFY(view->isVisible() && !s.main->RichEd->isVisible());
        // Every column with its heading, one row per data row, no row headings.
        const text_grid& grid = s.doc().table().table.grid;
        // The model is fetched once and used again after the kind switch further down, so the view
        // has to keep the same model object when its content is reset.
        QAbstractItemModel* m = view->model();
        // Row 0 of the grid holds the headings, which the model gives as header data, so the model
        // has one row fewer than the grid.
        QCOMPARE(m->rowCount(), int(grid.size()) - 1);
        QCOMPARE(m->columnCount(), int(grid[0].size()));
        for (int c = 0; c < m->columnCount(); ++c)
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), QString::fromStdString(grid[0][size_t(c)]));
        QVERIFY(!view->verticalHeader()->isVisible());

        // A range, then two cells apart: the headings of the selected columns
        // first, cells between that are not selected stay empty.
        auto cell = [&](int r, int c) { return QString::fromStdString(grid[size_t(r) + 1][size_t(c)]); };
        auto heading = [&](int c) { return QString::fromStdString(grid[0][size_t(c)]); };
        view->setFocus();
        // A block of rows 3 and 4 by columns 0 and 1 gives three lines: two headings, then two
        // cells for each row. Tabs stand between cells, and every line ends with a newline, the
        // last one too.
        view->selectionModel()->select(QItemSelection(m->index(3, 0), m->index(4, 1)), QItemSelectionModel::ClearAndSelect);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), heading(0) + "\t" + heading(1) + "\n" + cell(3, 0) + "\t" +
                                                          cell(3, 1) + "\n" + cell(4, 0) + "\t" + cell(4, 1) + "\n");
        const int last = m->columnCount() - 1;
        // The corner cells of rows 0 and 2 make two columns and two rows in the copied text. The
        // first data line is the cell, a tab and nothing; the second is nothing, a tab and the
        // cell. Row 1 has no selected cell and leaves no line at all, and the columns between are
        // left out in the same way.
        view->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect);
        view->selectionModel()->select(m->index(2, last), QItemSelectionModel::Select);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), heading(0) + "\t" + heading(last) + "\n" + cell(0, 0) +
                                                          "\t\n\t" + cell(2, last) + "\n");

        // "Export CSV…" from the context menu writes what s5tool csv writes.
        const QString csv = s.box.home() + QStringLiteral("/minute.csv");
        test::modal_script script;
        script.then(test::pick_file(csv));
        // The event goes to the viewport, where a real click would land, and carries the same
        // point in local and in screen coordinates.
        QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(20, 20), view->viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view->viewport(), &menu_event);
        // sendEvent delivers at once and has returned here, so the menu is already built and open
        // without a loop of its own that would block the test.
        auto* menu = view->findChild<QMenu*>(QStringLiteral("table_menu"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Экспорт CSV…"));
        menu->actions()[1]->trigger();
        menu->close();
        // The script is waited for and not just checked, since the file dialog need not have been
        // answered by the time trigger() returns.
        QTRY_VERIFY(script.done());
        // The file ends with a newline that the text from s5tool_output lacks, so one is added to
        // the expected side.
        QCOMPARE(file_text(csv), test::s5tool_output({QStringLiteral("csv"), s.file, QStringLiteral("--kind"),
                                                      QStringLiteral("minute")}) +
                                     QLatin1Char('\n'));

        // A kind switch while the table is shown resets it; the text follows when it is shown again.
        choose(s.main->arcsell_combo, 2);
        // The row count is asked from the document again, because the grid taken above was the one
        // of the minute table.
        QCOMPARE(m->rowCount(), int(s.doc().table().table.grid.size()) - 1);
        // The same button switches both ways; this second click brings the text back.
        s.main->table_button->click();
        QVERIFY(!view->isVisible() && s.main->RichEd->isVisible());
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--kind", "day"}));
    }

    void abnormal_situations_filter_and_total() {
        session s;
        s.main->open_archive_file(s.file);
        // A click on a disabled button does nothing, so the test has to wait until the timer has
        // enabled it.
        QTRY_VERIFY(s.main->nestarc_button->isEnabled());
        // The window is modal for the user, yet click() returns while it is open, which lets the
        // test work its controls directly.
        s.main->nestarc_button->click();
        QVERIFY(s.abnormal->isVisible());
        QVERIFY(s.abnormal->isModal());
        QCOMPARE(s.abnormal->RichEd->toPlainText(), test::s5tool_output(
            {"events", s.file, "--date-format", QString::fromStdString(s.doc().date_pattern())}));
        // The two clicks hide the power-off and the time-set events, and index 1 of the list asks
        // for the total of power-off time. This matches --hide and --total in the s5tool call
        // below.
        s.abnormal->ns_vikl_box->click();
        s.abnormal->ns_settime_box->click();
        choose(s.abnormal->nstime_type_combo, 1);
        QCOMPARE(s.abnormal->RichEd->toPlainText(),
                 test::s5tool_output({"events", s.file, "--date-format", QString::fromStdString(s.doc().date_pattern()),
                                      "--hide", "power-off,time-set", "--total", "power-off"}));
        // A hidden kind of event is still named in the text, with the note that it is not shown,
        // so a reader does not take its absence for a clean record.
        QVERIFY(s.abnormal->RichEd->toPlainText().contains(QStringLiteral("отключение питания: не показано")));
        // This click turns the total off. The list that selects what is totalled then has no use
        // and is disabled, and the line with the total leaves the text.
        s.abnormal->out_ns_time_check->click();
        QVERIFY(!s.abnormal->nstime_type_combo->isEnabled());
        QVERIFY(!s.abnormal->RichEd->toPlainText().contains(QStringLiteral("Время выключения")));

        // Saved as text: ".txt" is added to a name without a dot.
        const QString saved = s.box.home() + QStringLiteral("/events");
        test::modal_script script;
        script.then(test::pick_file(saved));
        s.abnormal->savtxt_button->click();
        QVERIFY(script.done());
        // The name events has no dot, so the file is events.txt. The saved text has a final
        // newline that toPlainText does not give.
        QCOMPARE(file_text(saved + QStringLiteral(".txt")), s.abnormal->RichEd->toPlainText() + QLatin1Char('\n'));
        s.abnormal->close();
    }

    void report_is_saved_and_printed_to_pdf() {
        session s;
        s.main->open_archive_file(s.file);
        const QString saved = s.box.home() + QStringLiteral("/dir.v2/report");
        // The folder is made beforehand so that the dialog can save into a place that exists.
        QDir().mkpath(s.box.home() + QStringLiteral("/dir.v2"));
        test::modal_script script;
        QString proposed;
        // A script step gets the window that came up and returns true once it has dealt with it.
        // The ready-made answer is stored in the lambda and used as its last action, after the
        // proposed name has been looked at.
        script.then([&proposed, answer = test::pick_file(saved)](QWidget* w) {
            // The archive's name with ".txt" stands in the name field first.
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!qobject_cast<QFileDialog*>(w) || !name) return false;
            // The name has to be read before the answer runs, because the answer puts its own path
            // in the field and closes the dialog.
            proposed = name->text();
            return answer(w);
        });
        s.main->savtxt_button->click();
        QVERIFY(script.done());
        QCOMPARE(proposed, QStringLiteral("demo.txt"));
        // A dot anywhere in the name (here in a folder) keeps it unchanged.
        QCOMPARE(file_text(saved), s.main->RichEd->toPlainText() + QLatin1Char('\n'));

        const QString pdf = s.box.home() + QStringLiteral("/report.pdf");
        // This is the print dialog's own printer object, so what is set here is also what the
        // dialog starts from and what the later direct print uses.
        QPrinter* printer = s.main->Printtxt_Dialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        test::modal_script print;
        print.then([pdf](QWidget* w) {
            auto* d = qobject_cast<QPrintDialog*>(w);
            if (!d)
                return false;
            // The dialog's own choice: printing into a PDF file of this name.
            if (auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers")))
                printers->setCurrentIndex(printers->count() - 1);
            // The field is filled only if the dialog has one by this name; the name is a detail of
            // Qt's own dialog and not of the program.
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename")))
                name->setText(pdf);
            // The dialog is accepted through the meta-object by the slot's name, which needs no
            // button to be found or clicked.
            QMetaObject::invokeMethod(d, "accept");
            return true;
        });
        s.main->printtxt_button->click();
        QVERIFY(print.done());
        QCOMPARE(printer->docName(), QStringLiteral("Архив стационарного расходомера \"Сурел-5\""));
        QProcess text;
        // The layout option keeps the columns of the page in place, and the dash sends the text to
        // standard output instead of a file.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("Часовой архив стационарного расходомера")), qPrintable(printed.left(300)));
        QVERIFY(printed.contains(QStringLiteral("Серийный номер прибора: 4321")));

        // The selection alone.
        QTextCursor c = s.main->RichEd->textCursor();
        c.movePosition(QTextCursor::Start);
        c.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 1);
        c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        s.main->RichEd->setTextCursor(c);
        // The selection in the text box is not enough by itself; the printer's range must ask for
        // it.
        printer->setPrintRange(QPrinter::Selection);
        // The PDF of the whole report has the same name. Once it is removed, the check for
        // existence below can only be met by a new file.
        QFile::remove(pdf);
        // The function is called directly, without the dialog, and the empty last argument means
        // that no table heading is to be repeated.
        print_text_box(s.main->RichEd, s.main->riched2, printer, {});
        QVERIFY(QFileInfo::exists(pdf));
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString selection = QString::fromUtf8(text.readAllStandardOutput()).trimmed();
        // The printed text must begin with the selected line; the next check makes sure that the
        // report's title did not come along.
        QCOMPARE(selection.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Серийный номер прибора: 4321"));
        QVERIFY(!selection.contains(QStringLiteral("Часовой")));
    }

    void printed_report_fits_the_page_repeats_the_heading_and_numbers_pages() {
        session s;
        s.main->open_archive_file(s.file);
        choose(s.main->arcsell_combo, 0); // the minute table: many pages
        QPrinter* printer = s.main->Printtxt_Dialog->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
        // The reference is taken once, before the language changes, yet the loop expects Notes in
        // it in English and Примечания in Russian. The checks therefore rely on it following the
        // document's table as a language switch rebuilds it.
        const text_grid& grid = s.doc().table().table.grid;
        for (const bool english : {false, true}) {
            (english ? s.main->englang_item : s.main->ruslang_item)->trigger();
            const QString pdf = s.box.home() + (english ? QStringLiteral("/en.pdf") : QStringLiteral("/ru.pdf"));
            printer->setOutputFileName(pdf);
            // Here the last argument describes the table's heading, unlike in the print of a
            // selection, so that the pages after the first can repeat it.
            print_text_box(s.main->RichEd, s.main->riched2, printer,
                           framed_table_heading(s.doc().table().prepared.header.size(), grid.size() + 3));
            QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait); // left as chosen
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            // pdftotext ends every page with a form feed, the last one too, so the empty part
            // after it must be dropped or the page count would be one too high.
            const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
            // More than three pages are needed so that there are pages between the first and the
            // last for the heading check below.
            QVERIFY2(pages.size() > 3, qPrintable(QString::number(pages.size())));
            const QString heading_cell = QString::fromStdString(grid[0].back()); // the notes column
            QCOMPARE(heading_cell, english ? QStringLiteral("Notes") : QStringLiteral("Примечания"));
            // The widest row: every cell whole on its page, the right border too.
            std::size_t widest = 1;
            // The search starts at row 1 to leave out the headings. Width is the sum of the cells'
            // lengths in bytes, where a Cyrillic letter counts as two in UTF-8. Of equally wide
            // rows the first is kept, since only a greater sum replaces it.
            for (std::size_t r = 1; r < grid.size(); ++r) {
                std::size_t w = 0, best = 0;
                for (const auto& c : grid[r]) w += c.size();
                for (const auto& c : grid[widest]) best += c.size();
                if (w > best) widest = r;
            }
            const QString printed = pages.join(QLatin1Char('\n'));
            QString row_pattern;
            // Cells 12 and 3.5 give the pattern 12\s*\|\s*3\.5\s*\|\s*. Escaping keeps the point
            // from matching any character, and the bar demanded after the last cell is the right
            // border, which would be missing if the row were cut at the page's edge.
            for (const auto& c : grid[widest])
                row_pattern += QRegularExpression::escape(QString::fromStdString(c)) + QStringLiteral("\\s*\\|\\s*");
            QVERIFY2(QRegularExpression(row_pattern).match(printed).hasMatch(), qPrintable(row_pattern));
            for (int n = 0; n < pages.size(); ++n) {
                const QString& page = pages[n];
                // Numbered "Page n of N"; each page after the first starts with the table's heading.
                const QString number = english ? QStringLiteral("Page %1 of %2") : QStringLiteral("Страница %1 из %2");
                // Pages are counted from 1, so index 1 of five pages must carry Страница 2 из 5.
                // The total has to be the number of pages really in the file.
                QVERIFY2(page.contains(number.arg(n + 1).arg(pages.size())), qPrintable(page.right(200)));
                // The first page starts with the report's own header and the last one may hold
                // only what follows the table, so both are left out. Of five pages, the second,
                // third and fourth are checked.
                if (n > 0 && n + 1 < pages.size())
                    QVERIFY2(page.contains(QRegularExpression(QRegularExpression::escape(heading_cell) +
                                                              QStringLiteral("\\s*\\|"))),
                             qPrintable(page.left(400)));
            }
        }
        // The interface is left in Russian, as the session began.
        s.main->ruslang_item->trigger();
    }

    void qt_print_dialogs_follow_the_interface_language() {
        session s;
        const auto texts = [](QWidget* dialog) {
            // The title, the buttons and the labels are gathered into one string, so the word
            // sought may be in any of them and a failure shows them all.
            QStringList t{dialog->windowTitle()};
            for (const QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) t << b->text();
            for (const QLabel* l : dialog->findChildren<QLabel*>()) t << l->text();
            return t.join(QLatin1Char('|')).remove(QLatin1Char('&')); // mnemonics aside
        };
        // Russian comes a second time to catch texts that follow the first switch but do not
        // change back.
        for (const bool english : {false, true, false}) {
            (english ? s.main->englang_item : s.main->ruslang_item)->trigger();
            // Neither dialog is opened: their child widgets exist already, and their texts must
            // change while the dialogs are hidden.
            for (QWidget* d : std::initializer_list<QWidget*>{s.main->Printtxt_Dialog, s.main->printgr_dialog}) {
                const QString shown = texts(d);
                QVERIFY2(shown.contains(english ? QStringLiteral("Properties") : QStringLiteral("Свойства")),
                         qPrintable(shown));
                // The word of the other language must be absent as well, or a dialog translated
                // only in part would pass.
                QVERIFY2(!shown.contains(english ? QStringLiteral("Свойства") : QStringLiteral("Properties")),
                         qPrintable(shown));
            }
        }
    }

    void archive_file_round_trip_and_exit_question() {
        session s;
        s.main->open_archive_file(s.file);
        const QString report = s.main->RichEd->toPlainText();
        QVERIFY(s.doc().archive_saved());
        const QString copy = s.box.home() + QStringLiteral("/copy.ss5");
        test::modal_script script;
        script.then(test::pick_file(copy));
        s.main->speedsaveas->click();
        QVERIFY(script.done());
        QVERIFY(QFileInfo(copy).isFile());
        // After saving, the document goes by the name of the copy and no longer by that of the
        // file it was read from.
        QCOMPARE(QString::fromStdString(s.doc().file_name()), copy);
        QVERIFY(s.main->windowTitle().endsWith(QStringLiteral("copy.ss5")));
        QVERIFY(s.doc().archive_saved());

        // Refusing to overwrite leaves the archive unsaved, so closing asks.
        test::modal_script refuse;
        // The copy exists by now, so the dialog's answer leads to the question about overwriting,
        // and Cancel is the reply to that question.
        refuse.then(test::pick_file(copy)).press(QMessageBox::Cancel);
        s.main->speedsaveas->click();
        QVERIFY(refuse.done());
        QVERIFY(!s.doc().archive_saved());
        test::modal_script ask;
        ask.press(QMessageBox::Cancel);
        // close() returns false because Cancel in the question keeps the window open, so the
        // session can go on.
        QVERIFY(!s.main->close());
        QCOMPARE(ask.seen().at(0).text, QStringLiteral("Сохранить архив перед завершением работы?"));

        // The copy is loaded over the archive marked unsaved. The same report from it shows that
        // the file written earlier holds the same data, and the load sets the saved mark again.
        s.main->open_archive_file(copy);
        QCOMPARE(s.main->RichEd->toPlainText(), report);
        QVERIFY(s.doc().archive_saved());
        // No script is set up here: with the archive saved, the window has to close without
        // asking.
        QVERIFY(s.main->close());
    }

    // "Save as" with the Excel types: the file dialog, the selection window
    // (open while the window stays live), the export on its worker. The
    // workbooks read back in ssconvert; the last kind exported stays selected;
    // a workbook is not the archive: the archive is still the file on disk,
    // and closing has nothing to ask.
    void excel_save_as_writes_workbooks() {
        session s;
        s.main->open_archive_file(s.file);
        QVERIFY(s.doc().archive_saved());
        // The first line of a kind's text report, as a CSV cell.
        const auto title_cell = [&s](const char* kind) {
            QString title = s.tool({QStringLiteral("--kind"), QLatin1String(kind)}).section(QLatin1Char('\n'), 0, 0);
            // A CSV cell with quotation marks in it is wrapped in quotes and has the inner ones
            // doubled: Архив "Сурел-5" becomes "Архив ""Сурел-5""". The line is trimmed first
            // because the sheet holds the title without the spaces that place it in the text.
            return QLatin1Char('"') + title.trimmed().replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        };
        const QString hour_title = title_cell("hour"), day_title = title_cell("day");
        // An empty title would become just two quotation marks and prove little at the start of a
        // sheet, hence the check of the length. The titles must also differ, or swapped sheets
        // would go unnoticed.
        QVERIFY(hour_title.size() > 10 && hour_title != day_title);
        Txls_export* exporter = s.main->excel_export();
        QVERIFY(exporter);
        Tselxls_frm* selection = app_windows().selxls_frm;
        // The spy is made once and keeps counting through both exports.
        QSignalSpy done(exporter, &Txls_export::finished);
        // The chosen names have no extension; the file type picked in the dialog must supply it,
        // as the written names show.
        const struct {
            int filter; // 1 Excel 5, 2 Office Open XML
            const char* chosen;
            const char* written;
        } rows[] = {{1, "report", "report.xls"}, {2, "book", "book.xlsx"}};
        for (const auto& row : rows) {
            const QString folder = s.box.home() + QLatin1Char('/');
            test::modal_script script;
            // Two windows are answered in turn: the file dialog with a name and a file type, then
            // the selection window. The lambda holds references to locals of this round, which is
            // sound because the script is waited for before the round ends.
            script.then(test::pick_file(folder + QLatin1String(row.chosen), row.filter)).then([&](QWidget* w) {
                if (w != selection)
                    return false;
                // The minute archive is left out of the workbook, which leaves the hour archive,
                // the day archive and the abnormal situations.
                selection->minarc_xls_save_box->setChecked(false);
                selection->ok_button->click();
                return true;
            });
            s.main->speedsaveas->click();
            // The click returned with the selection window open; closing waits for the export.
            QVERIFY(selection->isVisible());
            // With the export still to finish, the window refuses to close and returns false.
            QVERIFY(!s.main->close());
            // The wait runs the event loop, and only there can the second step meet the selection
            // window and press its button.
            QTRY_VERIFY(script.done());
            QVERIFY(!s.main->savearc_dlg->isVisible());
            QVERIFY(!selection->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!exporter->busy(), 30000);
            // The row's address less the array's gives its index, so 1 signal is expected after
            // the first export and 2 after the second: each export reports its end just once. This
            // needs the loop variable to be a reference; a copy would have another address.
            QCOMPARE(done.size(), int(&row - rows) + 1);
            // The signal's first argument tells whether the export succeeded.
            QVERIFY(done.last().at(0).toBool());

            const QString book = folder + QLatin1String(row.written);
            QVERIFY2(QFileInfo(book).isFile(), qPrintable(book));
            // Hour, day and abnormal situations on sheets 1 to 3; the Excel 5
            // file keeps an empty fourth, the Office Open XML file has the three.
            const bool xls = row.filter == 1;
            const QStringList sheets = ssconvert_sheets(book, xls ? 4 : 3);
            QCOMPARE(sheets.size(), xls ? 4 : 3);
            QVERIFY2(sheets[0].startsWith(hour_title), qPrintable(sheets[0].left(300)));
            QVERIFY2(sheets[1].startsWith(day_title), qPrintable(sheets[1].left(300)));
            QVERIFY(!sheets[2].isEmpty());
            if (xls)
                QVERIFY(sheets[3].trimmed().isEmpty());
            QCOMPARE(s.doc().kind(), archive_kind::day);
            QCOMPARE(s.main->arcsell_combo->currentIndex(), int(archive_kind::day));
            QVERIFY(s.doc().archive_saved());
            QVERIFY2(s.main->status_label->text().startsWith(QStringLiteral("Архив из файла ") + s.file),
                     qPrintable(s.main->status_label->text()));
        }
        // The script is there in case a question does come up: it would be answered and recorded
        // in seen(), and the test would fail instead of standing still before an open box.
        test::modal_script question;
        question.press(QMessageBox::Cancel);
        QVERIFY(s.main->close());
        QVERIFY(question.seen().empty());
    }

    void failures_are_shown_in_boxes() {
        session s;
        // A damaged descriptor: the model is not built; the Report tab refuses.
        const QString broken = test::broken_descriptor_archive(s.box.home() + QStringLiteral("/broken.ss5"));
        test::modal_script boxes;
        // Two boxes come one after the other, so two answers are lined up before the file is
        // opened.
        boxes.press(QMessageBox::Ok).press(QMessageBox::Ok);
        s.main->open_archive_file(broken);
        QVERIFY(boxes.done());
        QCOMPARE(boxes.seen().at(0).text, QStringLiteral("Ошибка контрольной суммы"));
        QCOMPARE(boxes.seen().at(0).title, QStringLiteral("ERROR !"));
        QCOMPARE(boxes.seen().at(1).text, QStringLiteral("Ошибка контрольной суммы-1"));
        QCOMPARE(boxes.seen().at(1).title, QStringLiteral("Error"));
        QVERIFY(!s.doc().arc_present());
        QCOMPARE(s.main->pagecontrol1->currentWidget(), s.main->load_page);
        test::modal_script no_data;
        no_data.press(QMessageBox::Ok);
        // Turning to the Report page with no archive loaded brings up the box, and afterwards the
        // start page is current again.
        s.main->pagecontrol1->setCurrentWidget(s.main->report_sheet);
        QCOMPARE(no_data.seen().at(0).text, QStringLiteral("Нет данных из архива"));
        QCOMPARE(s.main->pagecontrol1->currentWidget(), s.main->load_page);
        QTRY_VERIFY(!s.main->parotobr_button->isEnabled());

        // No event ring (no service area): a note, then the views are built all the same.
        const QString no_ring =
            test::generated_archive(s.box.home() + QStringLiteral("/noring.ss5"), 2, false);
        test::modal_script ring;
        ring.press(QMessageBox::Ok);
        s.main->open_archive_file(no_ring);
        QVERIFY(ring.done());
        QVERIFY(ring.seen().at(0).text.startsWith(QStringLiteral("В этом архиве нет кольца нештатных ситуаций")));
        QCOMPARE(ring.seen().at(0).title, QStringLiteral("!"));
        QCOMPARE(ring.seen().at(0).icon, QMessageBox::Information);
        QVERIFY(s.doc().arc_present());
        QVERIFY(s.main->RichEd->toPlainText().startsWith(QStringLiteral("Часовой архив")));

        // A text file named .ss5: the library's box; the old archive is gone
        // with it, so the Report page turns back.
        const QString text = test::not_an_archive(s.box.home() + QStringLiteral("/text.ss5"));
        graph_page* graph = s.main->graph_panel;
        // The field has to hold something first; otherwise finding it empty after the failed load
        // would prove nothing.
        graph->read_out(middle_key(graph));
        QVERIFY(!graph->gr_pos_edit->text().isEmpty());
        test::modal_script refused;
        // One failed open brings two boxes: the first names the file and is checked below, the
        // second comes as the Report page turns back.
        refused.press(QMessageBox::Ok).press(QMessageBox::Ok);
        s.main->open_archive_file(text);
        QVERIFY(refused.done());
        QCOMPARE(s.doc().slot(), no_slot);
        QVERIFY(!s.doc().archive_loaded());
        // The graph shows nothing of the old archive either, and its read-out is gone.
        QVERIFY(graph->gr_pos_edit->text().isEmpty());
        QCOMPARE(graph->Chart1->graph(0)->data()->size(), 0);
        // Without points middle_key gives 0, so this asks for a read-out on an empty graph, which
        // must leave the field empty.
        graph->read_out(middle_key(graph));
        QVERIFY(graph->gr_pos_edit->text().isEmpty());
        // The library's text does not say which file; the box does.
        QVERIFY2(refused.seen().at(0).text.startsWith(text + QStringLiteral(":\n")), qPrintable(refused.seen().at(0).text));

        // A cut file: the box names it and is wide enough for its whole caption.
        const QString cut = s.box.home() + QStringLiteral("/cut.ss5");
        QVERIFY(QFile::copy(s.file, cut));
        // The last 100 bytes are cut from a copy, so the beginning of the file is still that of a
        // real archive.
        QVERIFY(QFile::resize(cut, QFileInfo(cut).size() - 100));
        test::modal_script truncated;
        int box_width = 0, caption_width = 0;
        // The widths can be measured only while the box is open, so the step takes them before it
        // presses OK.
        truncated.then([&](QWidget* w) {
            auto* b = qobject_cast<QMessageBox*>(w);
            if (!b)
                return false;
            // The caption is measured in a bold copy of the box's font, so the width asked for is
            // on the generous side.
            QFont bold = b->font();
            bold.setBold(true);
            box_width = b->width();
            caption_width = QFontMetrics(bold).horizontalAdvance(b->windowTitle());
            b->button(QMessageBox::Ok)->click();
            return true;
        });
        s.main->open_archive_file(cut);
        QVERIFY(truncated.done());
        QVERIFY(truncated.seen().at(0).text.startsWith(cut + QStringLiteral(":\n")));
        // The box must be at least 100 pixels wider than its caption, which leaves room for what
        // else stands in the title bar: a caption of 200 pixels asks for a box of 300.
        QVERIFY2(box_width >= caption_width + 100, qPrintable(QStringLiteral("%1 %2").arg(box_width).arg(caption_width)));

        // A recent file that is gone: the library's box, and it leaves the list.
        s.main->add_recent_file(s.box.home() + QStringLiteral("/gone.ss5"));
        test::modal_script gone;
        gone.press(QMessageBox::Ok);
        s.main->recent_items[0]->trigger();
        QVERIFY(gone.done());
        // The files opened earlier in this test are still in the list, so after the removal
        // another entry moves up to the first place.
        QVERIFY(s.main->recent->entries()[0] != (s.box.home() + QStringLiteral("/gone.ss5")).toStdString());
    }

    void start_option_and_drop_open_files() {
        // The program is started by hand here and not through a session, because the first start
        // needs an option of its own.
        test::sandbox box;
        box.install();
        const QString file = test::generated_archive(box.home() + QStringLiteral("/start.ss5"));
        {
            // The inner block ends the first program before the second one starts in the same
            // sandbox.
            tavlar_application program(box.options({QStringLiteral("/f:") + file}));
            QVERIFY(program.start());
            QVERIFY(program.document().arc_present());
            QCOMPARE(QString::fromStdString(program.document().file_name()), file);
        }
        tavlar_application program(box.options());
        QVERIFY(program.start());
        Tmainform* main = app_windows().mainform;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // As in a real drag, the window is first asked whether it takes the data, and only then
        // does the drop follow.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &drop);
        // The archive is waited for, since the window need not have opened it by the time the drop
        // event returns.
        QTRY_VERIFY(program.document().arc_present());
        // Anything else is not taken.
        QMimeData other;
        other.setUrls({QUrl::fromLocalFile(box.home() + QStringLiteral("/a.txt"))});
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        // The mark is cleared by hand, so that only the window's own handler could set it.
        refused.setAccepted(false);
        QApplication::sendEvent(main, &refused);
        QVERIFY(!refused.isAccepted());
    }

    void the_english_template_file_gives_an_english_report() {
        session s;
        s.main->open_archive_file(s.file);
        s.main->englang_item->trigger();
        // The standard template writes its Russian header whatever the language.
        QVERIFY(test::has_cyrillic(s.main->RichEd->toPlainText().section(QLatin1Char('\n'), 0, 0)));
        // The template is copied into the sandbox, and both the dialog and s5tool are given the
        // copy.
        const QString tmpl = s.box.home() + QStringLiteral("/std_en.s5t");
        QVERIFY(QFile::copy(QStringLiteral(TAVLAR_DATA_DIR "/std_en.s5t"), tmpl));
        test::modal_script choose_file;
        choose_file.then(test::pick_file(tmpl));
        s.params->report_templ_but1->click();
        QVERIFY(choose_file.done());
        const QString report = s.main->RichEd->toPlainText();
        // s5tool needs both options: the template supplies the fixed texts, the language the words
        // the program itself puts in.
        QCOMPARE(report, s.tool({"--template", tmpl, "--lang", "en"}));
        QVERIFY2(report.startsWith(QStringLiteral("Hour archive of stationary flow meter")), qPrintable(report.left(200)));
        QVERIFY(report.contains(QStringLiteral("Serial number of device: 4321")));
        QVERIFY2(!test::has_cyrillic(report), qPrintable(report.left(600)));
        // The same layout as the standard file: only the texts differ.
        const auto layout = [](const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return QStringList();
            QStringList shape;
            for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
                shape << (line.startsWith(QLatin1Char('#')) ? line.section(QLatin1Char(' '), 0, 0) : QString())
                      << QString::number(line.count(QLatin1Char('#')));
            return shape;
        };
        QCOMPARE(layout(tmpl), layout(QStringLiteral(TAVLAR_DATA_DIR "/std.s5t")));
        s.main->ruslang_item->trigger();
    }

    void templates_are_chosen_and_edited_through_the_desktop() {
        session s;
        s.main->open_archive_file(s.file);
        url_catcher catcher;
        // From here on, requests to open a local file go to the catcher, so no editor starts on
        // the machine that runs the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        test::modal_script standard;
        standard.press(QMessageBox::Ok);
        s.params->report_templ_ed_but->click();
        QCOMPARE(standard.seen().at(0).text, QStringLiteral("Нельзя редактировать стандартный шаблон"));
        QCOMPARE(s.params->report_templ_edit->text(), QStringLiteral("стандартный"));

        const QString tmpl = s.box.home() + QStringLiteral("/mine.s5t");
        QFile f(tmpl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#template\n#table_q=yes\n#begin\n#arctip #serial\n#table\n#vtotal\n");
        // The file is closed before the program reads it, or part of the text could still be in
        // the buffer.
        f.close();
        test::modal_script choose_file;
        choose_file.then(test::pick_file(tmpl));
        s.params->report_templ_but1->click();
        QVERIFY(choose_file.done());
        QCOMPARE(s.params->report_templ_edit->text(), tmpl);
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--template", tmpl}));
        s.params->report_templ_ed_but->click();
        // The list has exactly one entry, so the refused attempt on the standard template sent
        // nothing to the desktop.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(tmpl)});
        // The handler points to a local object and has to be removed before that object goes out
        // of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Going back to the standard template must give the report of a plain s5tool call again,
        // with nothing left of the custom one.
        s.params->report_templ_std_but->click();
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({}));
    }

    void a_downloaded_image_is_shown_unsaved() {
        session s;
        s5sim::gen_options o;
        o.memory_code = 1;
        o.serial = 555;
        // The archive is rendered in memory and handed over as a slot number, so there is no file
        // behind it, just as after reading a device.
        const uint8_t slot = surel::test::image_slot(s5sim::render(s5sim::make_model(o)), 1, 1);
        s.main->take_downloaded_slot(slot);
        QCOMPARE(s.doc().slot(), slot);
        // Data that exists nowhere on disk counts as unsaved, which is why closing the window
        // below has to ask.
        QVERIFY(!s.doc().archive_saved());
        QCOMPARE(s.main->serial_edit->text(), QStringLiteral("555"));
        QCOMPARE(s.main->pagecontrol1->currentWidget(), s.main->report_sheet);
        QVERIFY(s.main->status_label->text().startsWith(QStringLiteral("Архив из прибора")));
        test::modal_script ask;
        ask.press(QMessageBox::Cancel);
        QVERIFY(!s.main->close());
        QCOMPARE(ask.seen().at(0).title, QStringLiteral("Архив не сохранен"));
    }

    void graph_zoom_pan_and_undo_set_the_period_of_every_view() {
        session s;
        s.main->open_archive_file(s.file);
        const QString whole_report = s.main->RichEd->toPlainText();
        const report_period whole = s.doc().period();
        s.main->pagecontrol1->setCurrentWidget(s.main->graph_sheet);
        graph_page* page = s.main->graph_panel;
        QCustomPlot* chart = page->Chart1;
        // The drags are worked out from the size of the axis area, so they have to wait until the
        // layout has given the chart its real width.
        QTRY_VERIFY(chart->isVisible() && chart->axisRect()->width() > 200);
        chart->replot();
        const double full_height = chart->yAxis->range().upper;
        // The chart's time axis holds instants less the page's offset, so the offset is taken off
        // before the conversion to pixels. The result is cut to whole pixels, as mouse positions
        // are.
        auto pixel = [&](double t, double v) {
            return QPoint(int(chart->xAxis->coordToPixel(t - page->offset())), int(chart->yAxis->coordToPixel(v)));
        };

        // A rectangle from 6:00 three days before the archive's last day to 18:00
        // the day after, over the lower half of the values.
        const double last_day = std::floor(s.doc().archive_range().last);
        const QPoint from = pixel(last_day - 3 + 0.25, full_height / 2);
        const QPoint to = pixel(last_day - 2 + 0.75, 0);
        // The pixel was cut to a whole number, so the start to expect is converted back from it;
        // the intended 6:00 could be off by up to a pixel's worth of time.
        const double want_start = chart->xAxis->pixelToCoord(from.x()) + page->offset();
        // This has to be worked out before the drag, which changes the range. With 30 days over
        // 600 pixels, one pixel is 0.05 days, or 72 minutes.
        const double pixel_days = chart->xAxis->range().size() / chart->axisRect()->width();
        drag(chart, Qt::LeftButton, from, to);
        // The tolerance is a millionth of a day, less than a tenth of a second.
        QVERIFY(std::fabs(s.doc().controls().free_start - want_start) < 1e-6);
        const report_period zoomed = s.doc().period();
        // The expected start goes through period_between, so both sides are cut to the parts that
        // a period keeps.
        QCOMPARE(zoomed.start_instant(), period_between(want_start, want_start).start_instant());
        // The end is compared with the intended 18:00 itself, so it is allowed two pixels for the
        // rounding of the mouse position.
        QVERIFY(std::fabs(s.doc().controls().free_end - (last_day - 2 + 0.75)) < 2 * pixel_days);
        // Every view shows the zoomed period: the report, the display parameters, the graph.
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool(tool_period(zoomed)));
        QCOMPARE(s.params->startdiap_time->time(), QTime(zoomed.start_hour, zoomed.start_minute));
        QCOMPARE(s.params->enddiap_DatePicker->date(), QDate(zoomed.end_year, zoomed.end_month, zoomed.end_day));
        QCOMPARE(page->current_period().start_instant(), zoomed.start_instant());
        QVERIFY(page->title_lines().last().contains(
            QStringLiteral("%1:%2 до").arg(zoomed.start_hour).arg(zoomed.start_minute, 2, 10, QLatin1Char('0'))));
        // The vertical range stays as the rectangle chose it.
        QVERIFY(chart->yAxis->range().upper < 0.6 * full_height);

        // A pan to the right by a hundred pixels moves the period by as much.
        const double days_per_pixel = chart->xAxis->range().size() / chart->axisRect()->width();
        const double vertical = chart->yAxis->range().upper;
        const QPoint middle = chart->axisRect()->center();
        // The mouse goes 100 pixels to the left, which pulls later times into view, so the start
        // of the period grows.
        drag(chart, Qt::RightButton, middle, middle - QPoint(100, 0));
        // The shift counts from the start of the zoomed period and not from the free_start that
        // the mouse gave.
        QVERIFY(std::fabs(s.doc().controls().free_start - (zoomed.start_instant() + 100 * days_per_pixel)) < 1e-6);
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool(tool_period(s.doc().period())));
        QCOMPARE(chart->yAxis->range().upper, vertical);

        // Undo-zoom: the whole archive in every view, the vertical range recomputed.
        page->undozoom_button->click();
        QCOMPARE(s.doc().period().start_instant(), whole.start_instant());
        QCOMPARE(s.doc().period().end_instant(), whole.end_instant());
        QCOMPARE(s.main->RichEd->toPlainText(), whole_report);
        QCOMPARE(chart->yAxis->range().upper, full_height);
    }

    // The display parameters are a tool window of the main window: above it,
    // never above a modal box or another program; closed by the user, a load
    // does not bring it back; its place is kept in the settings.
    void display_parameters_stay_out_of_the_way() {
        // The geometry is kept outside the blocks, since it is set in the first run of the program
        // and compared in the second.
        QRect placed;
        test::sandbox box;
        box.install();
        const QString file = test::generated_archive(box.home() + QStringLiteral("/demo.ss5"));
        {
            tavlar_application program(box.options());
            QVERIFY(program.start());
            Tmainform* main = app_windows().mainform;
            Tparam_form* params = app_windows().param_form;
            QCOMPARE(params->parentWidget(), main);
            QVERIFY(params->windowFlags().testFlag(Qt::Tool));
            QVERIFY(!params->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            QVERIFY(!params->isModal());

            main->open_archive_file(file);
            QVERIFY(params->isVisible());
            // A box asked from the tool window is its child: in front of it.
            params->activateWindow();
            // Activation depends on the window system and may come later than the call. The box
            // can take the tool window as its parent only once that window is active.
            QTRY_COMPARE(QApplication::activeWindow(), params);
            test::modal_script script;
            QWidget* box_parent = nullptr;
            script.then([&box_parent](QWidget* w) {
                auto* b = qobject_cast<QMessageBox*>(w);
                if (!b)
                    return false;
                // The parent is noted before OK is pressed, while the box certainly still exists.
                box_parent = b->parentWidget();
                b->button(QMessageBox::Ok)->click();
                return true;
            });
            params->report_templ_ed_butClick(); // no template file: an error box
            QVERIFY(script.done());
            QCOMPARE(box_parent, params);

            params->close();
            main->open_archive_file(file);
            QVERIFY(!params->isVisible()); // closed by the user: no reopening after a load
            QTRY_VERIFY(main->parotobr_button->isEnabled());
            // Opening the window by its button takes back the user's earlier closing, so the next
            // load leaves it visible.
            main->parotobr_button->click();
            QVERIFY(params->isVisible());
            main->open_archive_file(file);
            QVERIFY(params->isVisible());
            params->setGeometry(params->x() + 40, params->y() + 30, params->width(), params->height());
            // The place is read back from the window rather than computed, so it is the one the
            // window really took.
            placed = params->geometry();
            // The settings are checked after the main window has closed, when the place of the
            // tool window must have been written.
            QVERIFY(main->close());
        }
        QVERIFY(box.key()->has_value("params_geometry"));
        {
            tavlar_application again(box.options());
            QVERIFY(again.start());
            Tparam_form* params = app_windows().param_form;
            app_windows().mainform->open_archive_file(file);
            QVERIFY(params->isVisible());
            QCOMPARE(params->geometry(), placed);
            // Closed at exit, it stays closed after the next start's first load.
            params->close();
            QVERIFY(app_windows().mainform->close());
        }
        tavlar_application third(box.options());
        QVERIFY(third.start());
        app_windows().mainform->open_archive_file(file);
        QVERIFY(!app_windows().param_form->isVisible());
    }

    // The status line is a permanent part of the status bar: the empty status
    // tip of a menu item does not wipe it.
    void status_line_survives_a_menu() {
        session s;
        s.main->open_archive_file(s.file);
        const QString line = s.main->status_label->text();
        QVERIFY(line.startsWith(QStringLiteral("Архив из файла ")));
        // popup() returns at once, unlike exec(), so the status line can be looked at while the
        // menu is open.
        s.main->file_item->popup(s.main->mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(s.main->file_item));
        s.main->open_item->hover(); // the status tip of the item, empty
        // Moving to a second item makes the menu change its highlighted item, which sends another
        // status tip.
        QTest::mouseMove(s.main->file_item, s.main->file_item->actionGeometry(s.main->saveas_item).center());
        QCOMPARE(s.main->status_label->text(), line);
        QVERIFY(s.main->status_label->isVisible());
        s.main->file_item->hide();
        // The line is checked once more after the menu has gone, as hiding a menu can change the
        // status bar too.
        QCOMPARE(s.main->status_label->text(), line);
    }

    void language_switch_rebuilds_the_views() {
        session s;
        s.main->open_archive_file(s.file);
        s.main->englang_item->trigger();
        // The document stays as it is; the report is only built again in the new language, with
        // kind and period unchanged.
        QCOMPARE(s.main->RichEd->toPlainText(), s.tool({"--lang", "en"}));
        QCOMPARE(s.main->sreda_edit->text(), QStringLiteral("Water/steam"));
        QCOMPARE(s.main->arcsell_combo->currentText(), QStringLiteral("hour"));
        QCOMPARE(s.params->report_templ_edit->text(), QStringLiteral("standard"));
        QCOMPARE(s.params->windowTitle(), QStringLiteral("Parameters of visualization of archive"));
        // The date picker's text has words in it that follow the language, so Cyrillic letters
        // must be gone in English and back after the return to Russian.
        QVERIFY(!test::has_cyrillic(s.params->startdiap_DatePicker->text()));
        s.main->ruslang_item->trigger();
        QVERIFY(test::has_cyrillic(s.params->startdiap_DatePicker->text()));
    }
};

// The moc file has to be included after the classes, because url_catcher and ViewerTest carry
// Q_OBJECT and are defined in this source and not in a header.
QTEST_MAIN(ViewerTest)
#include "viewer_qtest.moc"
