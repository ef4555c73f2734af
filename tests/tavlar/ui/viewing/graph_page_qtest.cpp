// The Graph page driven as a user drives it: the rows of a real table of a
// small hour archive, the mouse on the chart, the files it writes read back.
#include "../../core/block_fixture.h"
#include "ui/common/controls.h"
#include "base/strings.h"
#include "report_table.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tavlar;

namespace {

// A moment as the archive code counts it: whole days plus the time as a fraction of a day, so 6:00
// adds 0.25 and one hour is 1/24.
double at(int y, int m, int d, int h = 0, int min = 0) { return safe_date(y, m, d) + safe_time(h, min, 0); }

// Hour archive of 1-4 March 2008: 10 m3 an hour, 20 an hour on the 3rd,
// no data from 10:00 to 12:00 on the 2nd; minute archive of 2 March 9:00-12:00
// with the 10:00 hour missing.
tarchive_g3 fixture_archive(bool zeros = false) {
    // The counter runs on through the days and also through the cells blanked below, so the
    // readings stay in step after the gap. Cell k holds the reading of hour k + 1: the first cell
    // is 1010 at 1:00 on the 1st, and the days end at 1240, 1480, 1960 and 2200. With zeros it
    // stays at 1000, which makes every hourly consumption 0.
    std::vector<day_block> days;
    int reading = 1000;
    for (int d = 1; d <= 4; ++d) {
        day_block b = test::make_day_block(2008, 3, d, [&](int) { return reading += zeros ? 0 : (d == 3 ? 20 : 10); });
        if (d == 2)
            for (int k = 9; k <= 11; ++k)
                b.cells[k].present = 0;
        days.push_back(b);
    }
    // One unit a minute: hour 9 starts at 5540 and hour 11 at 5660, just as if hour 10 had been
    // recorded between them.
    std::vector<hour_block> hours;
    for (int h : {9, 11})
        hours.push_back(test::make_hour_block(2008, 3, 2, h, [&](int k) { return 5000 + h * 60 + k; }));
    return tarchive_g3(test::make_descriptors(0, 4, 2), {}, days, hours);
}

// Does what the owner of the page does: builds the table of the period and wraps its rows with the
// limits of the archive. The texts are static because the request keeps only their address. The
// archive ends at 0:00 on the 5th, which is the 24:00 reading of the 4th; undoing a zoom has to
// come back to exactly these limits.
graph_input input_for(const tarchive_g3& archive, archive_kind kind, double from, double to) {
    static const builtin_texts texts(language::russian);
    table_request r;
    r.kind = kind;
    r.period = period_between(from, to);
    r.texts = &texts;
    graph_input in;
    in.rows = build_table(archive, r).rows;
    in.kind = kind;
    in.period = r.period;
    in.free = {from, to};
    in.archive_first = at(2008, 3, 1);
    in.archive_last = at(2008, 3, 5);
    in.serial = 4321;
    return in;
}

// The chart works out its tick labels while it draws, so without the replot the labels of the
// previous range would be returned.
QStringList tick_labels(graph_page& page) {
    page.Chart1->replot();
    return page.Chart1->xAxis->tickVectorLabels();
}

// Takes chart coordinates, that is, days after page.offset(), not absolute days. For periods of 2
// days and more the offset is 0 and both are the same. The result is cut to whole pixels, so tests
// on it allow a pixel or two.
QPoint pixel_of(graph_page& page, double x, double y) {
    return QPoint(int(page.Chart1->xAxis->coordToPixel(x)), int(page.Chart1->yAxis->coordToPixel(y)));
}

} // namespace

// Each test gets a page of its own, while the archive is shared and only read. Expected values
// come from the numbers in fixture_archive, so a change there moves many of them.
class GraphPageTest : public QObject {
    Q_OBJECT
    tarchive_g3 archive_ = fixture_archive();

    // Shown at a fixed size, because the mouse tests work in pixels and need a chart that has been
    // laid out.
    std::unique_ptr<graph_page> make_page() {
        auto page = std::make_unique<graph_page>();
        page->resize(800, 500);
        page->show();
        return page;
    }

  private slots:
    // Runs before every test and undoes the switch to English made by the data type test.
    void init() { set_langid(lang_russian); }

    // A row's value is the consumption of the hour that starts at its time, the next reading less
    // its own. That is why a gap of three readings costs four values.
    void hour_archive_with_a_gap() {
        auto page = make_page();
        graph_input in = input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23));
        in.description = QStringLiteral("котельная").toStdString();
        page->show_archive(in, false);
        QCOMPARE(page->title_lines(),
                 (QStringList{QStringLiteral("Часовой архив стационарного расходомера \"Сурел-5\". Серийный номер: 4321"),
                              QStringLiteral("Описание прибора: котельная"),
                              QStringLiteral("Временной интервал: 1.03.2008, 0:00 до 4.03.2008, 23:00")}));
        // The period is almost 4 days long, so the axis carries absolute days and the offset is 0.
        QCOMPARE(page->offset(), 0.0);
        QCOMPARE(page->Chart1->xAxis->range().lower, at(2008, 3, 1));
        QCOMPARE(page->Chart1->xAxis->range().upper, at(2008, 3, 4, 23));
        // Consumption per hour: 20 on the 3rd is the largest.
        QCOMPARE(page->Chart1->yAxis->range().upper, 21.0);
        const QCPGraph* series = page->Chart1->graph(0);
        // Rows without data are kept as NaN points instead of being dropped, which breaks the line
        // at the gap.
        QCOMPARE(series->dataCount(), int(in.rows.size()));
        int gaps = 0;
        for (auto it = series->data()->constBegin(); it != series->data()->constEnd(); ++it)
            gaps += std::isnan(it->value);
        QCOMPARE(gaps, 4); // 10, 11 and 12 o'clock have no reading; 9 o'clock none for the next hour
        // Long periods show the date with the time, as in "02.03,12:00"; the short ones tested
        // further down show the time alone.
        for (const QString& label : tick_labels(*page))
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.03,\\d\\d:\\d\\d$")).match(label).hasMatch(),
                     qPrintable(label));
        // The read-out over a row with data, over the gap, and beside every row.
        page->read_out(at(2008, 3, 2, 5) + 0.01);
        QCOMPARE(page->gr_pos_edit->text(), QStringLiteral("02.03.2008,05  10.0 м3/час"));
        QTest::mouseMove(page->Chart1, pixel_of(*page, at(2008, 3, 2, 11), 5));
        QCOMPARE(page->gr_pos_edit->text(), QStringLiteral("-"));
        page->read_out(at(2008, 3, 6));
        QCOMPARE(page->gr_pos_edit->text(), QString());
    }

    // Follows one label through its life: hidden at first, shown beside a point, pushed back
    // inside the plot, reading a gap, and hidden again when the mouse leaves or a picture is
    // saved. The label and the edit field have to show the same text.
    void hover_read_out_beside_the_point() {
        auto page = make_page();
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        page->Chart1->replot();
        QCPItemText* label = page->hover_label;
        QVERIFY(!label->visible());
        // A quarter of an hour past 6:00 on the 3rd, halfway up: the 06 row, 20 an hour.
        QTest::mouseMove(page->Chart1, pixel_of(*page, at(2008, 3, 3, 6, 15), 10));
        QVERIFY(label->visible());
        QVERIFY(page->hover_line->visible());
        QCOMPARE(label->text(), QStringLiteral("03.03.2008,06  20.0 м3/час"));
        QCOMPARE(page->gr_pos_edit->text(), label->text());
        // The line runs through the row's own time, the label sits beside the point's value.
        QVERIFY(std::fabs(page->hover_line->point1->coords().x() - at(2008, 3, 3, 6)) < 1e-9);
        // The mouse was at height 10 while the row's value is 20; the label is expected within 15
        // pixels of the value, not of the mouse.
        const QPointF point = pixel_of(*page, at(2008, 3, 3, 6), 20);
        QVERIFY((label->position->pixelPosition() - point).manhattanLength() < 15);
        // On the chart, not beyond it: the label's box lies inside the plot area.
        page->Chart1->replot();
        const QRectF box(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
        QVERIFY2(QRectF(page->Chart1->axisRect()->rect()).contains(box), qPrintable(QString::number(box.left())));
        // A value above a zoomed value axis: the label stays at the top edge, whole.
        page->Chart1->yAxis->setRange(0, 5);
        page->Chart1->replot();
        QTest::mouseMove(page->Chart1, pixel_of(*page, at(2008, 3, 3, 6), 2));
        page->Chart1->replot();
        const QRectF top(label->topLeft->pixelPosition(), label->bottomRight->pixelPosition());
        QVERIFY2(QRectF(page->Chart1->axisRect()->rect()).contains(top), qPrintable(QString::number(top.top())));
        // Over the gap the row reads "-"; beside every row, and off the chart, nothing.
        QTest::mouseMove(page->Chart1, pixel_of(*page, at(2008, 3, 2, 11), 5));
        QCOMPARE(label->text(), QStringLiteral("-"));
        QVERIFY(label->visible());
        // Left of the plot area but still on the chart widget, where the value labels stand, so no
        // Leave event is involved here.
        QTest::mouseMove(page->Chart1, QPoint(page->Chart1->axisRect()->left() - 20, 5));
        QVERIFY(!label->visible());
        QTest::mouseMove(page->Chart1, point.toPoint());
        QVERIFY(label->visible());
        // The event is sent by hand, so the test does not depend on where the real pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(page->Chart1, &leave);
        QVERIFY(!label->visible());
        QVERIFY(!page->hover_line->visible());
        // A saved picture shows the data, never the mouse's label.
        QTest::mouseMove(page->Chart1, point.toPoint());
        QTemporaryDir dir;
        QCOMPARE(page->save_graph(dir.filePath(QStringLiteral("g.png"))), QString());
        QVERIFY(!label->visible());
    }

    // Checked on the drawn pixels: there has to be a clear band between the lowest value label and
    // the first time label, which would run together if the time labels stood too high.
    void time_labels_keep_clear_of_the_value_labels_at_the_origin() {
        auto page = make_page();
        // Under 2 days from midnight: "00:00" stands right under "0 м3/час".
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 2), at(2008, 3, 3)), false);
        QVERIFY(tick_labels(*page).contains(QStringLiteral("00:00")));
        const QImage shot = page->Chart1->toPixmap().toImage();
        const QRect area = page->Chart1->axisRect()->rect();
        // The rows of ink left of the plot area around its bottom edge: the value
        // label, then (after a clear band) the part of the time label that reaches left.
        std::vector<int> inked;
        // Searches from 20 pixels above the bottom of the plot to 40 below it, but not past the
        // image. The columns stop short of the axis line, which would otherwise ink each row down
        // to the bottom.
        for (int y = area.bottom() - 20; y <= std::min(area.bottom() + 40, shot.height() - 1); ++y)
            for (int x = 0; x < area.left() - 1; ++x)
                if (qGray(shot.pixel(x, y)) < 160) {
                    inked.push_back(y);
                    break;
                }
        // Without any ink the loop below would measure nothing and the message would not tell why.
        QVERIFY(!inked.empty());
        int widest_gap = 0;
        // Counts the empty rows between two inked ones: ink in rows 300 and 305 leaves 305 - 300 -
        // 1 = 4 of them, just enough to pass.
        for (std::size_t i = 1; i < inked.size(); ++i)
            widest_gap = std::max(widest_gap, inked[i] - inked[i - 1] - 1);
        // The list of inked rows serves only the failure message.
        QString rows;
        for (int y : inked) rows += QString::number(y) + QLatin1Char(' ');
        QVERIFY2(widest_gap >= 4, qPrintable(QString::number(widest_gap) + QStringLiteral(": ") + rows + QString::number(area.bottom())));
    }

    // The period is 21 hours, under the 2-day limit, so the axis counts days from the midnight
    // before its start: 6:00 becomes 6/24 = 0.25 and 3:00 of the next day 1 + 3/24 = 1.125.
    void short_period_counts_from_midnight() {
        auto page = make_page();
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 2, 6), at(2008, 3, 3, 3)), false);
        QCOMPARE(page->offset(), at(2008, 3, 2));
        QCOMPARE(page->Chart1->xAxis->range().lower, 0.25);
        QCOMPARE(page->Chart1->xAxis->range().upper, 1.125);
        const QStringList labels = tick_labels(*page);
        QVERIFY(!labels.isEmpty());
        for (const QString& label : labels)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(label).hasMatch(), qPrintable(label));
    }

    // When all values are 0, 5% above the largest would leave an axis of no height, so the range
    // falls back to 0..1. The second graph draws the gap as a line along zero.
    void all_zero_values_and_the_zero_gap_line() {
        const tarchive_g3 flat = fixture_archive(true);
        auto page = make_page();
        page->show_archive(input_for(flat, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        QCOMPARE(page->Chart1->yAxis->range().lower, 0.0);
        QCOMPARE(page->Chart1->yAxis->range().upper, 1.0);
        // The gap lies along zero at the bottom: the thin black line stays.
        const QCPGraph* zero_gaps = page->Chart1->graph(1);
        QVERIFY(zero_gaps->dataCount() >= 5);
        QVERIFY(zero_gaps->visible());
        const QImage shot = page->Chart1->toPixmap().toImage();
        const QPoint gap = pixel_of(*page, at(2008, 3, 2, 11), 0);
        bool black = false;
        // Two pixels either way allow for the rounding in pixel_of and the thickness of the line.
        for (int dy = -2; dy <= 2; ++dy)
            black = black || shot.pixelColor(gap.x(), gap.y() + dy) == QColor(Qt::black);
        QVERIFY(black);
        // Zero moved up out of the lower fifth: no black line.
        page->Chart1->yAxis->setRange(-1, 1);
        page->Chart1->replot();
        QVERIFY(!zero_gaps->visible());
    }

    // Goes through the two data types in order, since later steps rely on the type left by earlier
    // ones: total, average, the minute archive that forces total, then the hour archive again.
    void data_type_choice_and_minute_rule() {
        auto page = make_page();
        graph_input in = input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23));
        in.mass_units = true;
        page->show_archive(in, false);
        QCOMPARE(page->gr_datatype_radio->findChildren<QAbstractButton*>().size(), 2);
        QVERIFY(page->gr_datatype_radio->isEnabled());
        QList<QAbstractButton*> items = page->gr_datatype_radio->findChildren<QAbstractButton*>();
        // The order in which the children are found need not be the order on screen. Sorting by x
        // + y puts the left or upper button first, whichever way the group is laid out.
        std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->x() + a->y() < b->x() + b->y(); });
        QCOMPARE(items[0]->text(), QStringLiteral("Средний расход, тонн/час"));
        QCOMPARE(items[1]->text(), QStringLiteral("Общая масса, тонн"));
        // Clicks near the left edge, on the round mark, so the hit does not depend on the length
        // of the text.
        QTest::mouseClick(items[1], Qt::LeftButton, {}, QPoint(6, items[1]->height() / 2));
        QCOMPARE(page->data_type(), graph_data::total);
        // The total shows the readings themselves: 1000 + 240 + 240 + 480 + 23 * 10 = 2190, with
        // 5% added on top.
        QCOMPARE(page->Chart1->yAxis->range().upper, 1.05 * 2190); // the reading of 23:00 on the 4th
        page->read_out(at(2008, 3, 1, 1));
        QCOMPARE(page->gr_pos_edit->text(), QStringLiteral("01.03.2008,01  1010.0 тонн"));

        // The read-out names the value and unit of the data shown: another data
        // type or archive kind clears it (the chart's label too) until the mouse moves.
        QTest::mouseClick(items[0], Qt::LeftButton, {}, QPoint(6, items[0]->height() / 2));
        QCOMPARE(page->gr_pos_edit->text(), QString());
        page->read_out(at(2008, 3, 1, 5));
        QCOMPARE(page->gr_pos_edit->text(), QStringLiteral("01.03.2008,05  10.0 тонн/час"));
        QVERIFY(page->hover_label->visible());
        graph_input minutes = input_for(archive_, archive_kind::minute, at(2008, 3, 2, 9), at(2008, 3, 2, 12));
        minutes.mass_units = true;
        page->show_archive(minutes, false);
        QCOMPARE(page->gr_pos_edit->text(), QString());
        QVERIFY(!page->hover_label->visible());
        // A minute archive has only the total, so the choice is locked and the average selected
        // above gives way to it.
        QVERIFY(!page->gr_datatype_radio->isEnabled());
        QCOMPARE(page->data_type(), graph_data::total);
        page->show_archive(in, false);
        QVERIFY(page->gr_datatype_radio->isEnabled());

        // Going back to hours unlocks the choice but does not bring the average back: the unit is
        // "тонн", not "тонн/час".
        page->read_out(at(2008, 3, 1, 5));
        QVERIFY(page->gr_pos_edit->text().endsWith(QStringLiteral("тонн")));
        // Setting the language id alone does not change texts already on screen; apply_language()
        // renews them.
        set_langid(lang_english);
        apply_language();
        QCOMPARE(page->gr_pos_edit->text(), QString()); // no Russian unit left in an English window
        QVERIFY(!page->hover_label->visible());
        page->read_out(at(2008, 3, 1, 5));
        QVERIFY2(page->gr_pos_edit->text().endsWith(QStringLiteral(" tons")), qPrintable(page->gr_pos_edit->text()));
        // The button pointers found earlier are still good: the buttons are given new texts, not
        // replaced.
        QCOMPARE(items[1]->text(), QStringLiteral("Total mass, tons"));
        QCOMPARE(page->title_lines().first(),
                 QStringLiteral("Hour archive of stationary flowmeter \"Surel-5\". Serial number: 4321"));
        QCOMPARE(page->undozoom_button->text(), QStringLiteral("Whole archive"));
    }

    // Each zoom step goes through the signal to an owner who builds the new table and calls
    // show_archive, so the applied list records the periods in order and its size proves that one
    // action sends one signal.
    void zoom_by_mouse_and_undo() {
        auto page = make_page();
        // The owner applies each new free period: it builds the table of that period and shows it.
        std::vector<std::pair<double, double>> applied;
        // The keep flag is handed on unchanged: it tells show_archive whether the vertical range
        // stays or is computed anew.
        connect(page.get(), &graph_page::free_period_changed, page.get(),
                [&](double start, double end, bool keep) {
                    applied.emplace_back(start, end);
                    graph_input next = input_for(archive_, archive_kind::hour, start, end);
                    page->show_archive(next, keep);
                });
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        page->Chart1->replot();
        const QPoint from = pixel_of(*page, at(2008, 3, 2, 6), 15);
        const QPoint to = pixel_of(*page, at(2008, 3, 2, 18), 5);
        // Taken from the cut pixels and before the drag, because the axis has another range, and
        // even another zero, once the new period is shown.
        const double want_start = page->Chart1->xAxis->pixelToCoord(from.x());
        const double want_end = page->Chart1->xAxis->pixelToCoord(to.x());
        // The chart's rectangle may end a pixel short of the release point.
        const double pixel = page->Chart1->xAxis->range().size() / page->Chart1->axisRect()->width();
        QTest::mousePress(page->Chart1, Qt::LeftButton, {}, from);
        QTest::mouseMove(page->Chart1, to);
        QTest::mouseRelease(page->Chart1, Qt::LeftButton, {}, to);
        // The whole drag gives a single period, not one for every move of the mouse.
        QCOMPARE(applied.size(), size_t(1));
        QVERIFY(std::fabs(applied[0].first - want_start) < 1e-6);
        QVERIFY(std::fabs(applied[0].second - want_end) < 1.5 * pixel);
        // Under 2 days: counted from midnight; the vertical zoom stays.
        QCOMPARE(page->offset(), at(2008, 3, 2));
        // The rectangle ran from 15 down to 5, so the top is now near 15; a range computed anew
        // would end at 21.
        QVERIFY(page->Chart1->yAxis->range().upper < 20);
        const report_period p = page->current_period();
        // 6:00 to 18:00 on the 2nd: both ends lie on the same day.
        QCOMPARE(int(p.start_day), 2);
        QCOMPARE(int(p.end_day), 2);
        const QStringList rows_hours = tick_labels(*page);
        QVERIFY(!rows_hours.isEmpty());

        // The wheel, plain or with Ctrl, zooms the time axis only: in, then out.
        const QPointF spot(pixel_of(*page, 0.5, 5));
        for (const auto& [modifiers, delta] : {std::pair{Qt::NoModifier, 120}, {Qt::ControlModifier, 120},
                                               {Qt::NoModifier, -120}}) {
            // A copy, not a reference: the wheel event appends to the vector, which may move its
            // elements.
            const auto before = applied.back();
            const QCPRange vertical = page->Chart1->yAxis->range();
            // 120 is one notch of an ordinary wheel, positive away from the user, and has to
            // shorten the period; -120 has to lengthen it.
            QWheelEvent wheel(spot, page->Chart1->mapToGlobal(spot), QPoint(), QPoint(0, delta), Qt::NoButton,
                              modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(page->Chart1, &wheel);
            QVERIFY(wheel.isAccepted());
            const double was = before.second - before.first, now = applied.back().second - applied.back().first;
            QVERIFY2(delta > 0 ? now < was : now > was, qPrintable(QString::number(int(modifiers))));
            QCOMPARE(page->Chart1->yAxis->range(), vertical);
        }
        // One period from the drag and one from each of the three wheel turns.
        QCOMPARE(applied.size(), size_t(4));

        // Backspace: the whole archive, vertical range recomputed.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->Chart1->setFocus();
        QTest::keyClick(page->Chart1, Qt::Key_Backspace);
        QCOMPARE(applied.size(), size_t(5));
        // The whole archive, up to 0:00 on the 5th, is a little more than the period first shown,
        // which ended at 23:00 on the 4th.
        QCOMPARE(applied[4].first, at(2008, 3, 1));
        QCOMPARE(applied[4].second, at(2008, 3, 5));
        QCOMPARE(page->offset(), 0.0);
        QCOMPARE(page->Chart1->yAxis->range().upper, 21.0);
        // The button asks for the period again although the whole archive is already shown.
        QTest::mouseClick(page->undozoom_button, Qt::LeftButton);
        QCOMPARE(applied.size(), size_t(6));
    }

    // Fills the read-out and the label first, so that finding them empty afterwards is the work of
    // clear_archive.
    void a_cleared_page_draws_and_answers_nothing() {
        auto page = make_page();
        QSignalSpy spy(page.get(), &graph_page::free_period_changed);
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        const QPoint spot = pixel_of(*page, at(2008, 3, 2, 5), 10);
        QTest::mouseMove(page->Chart1, spot);
        QVERIFY(!page->gr_pos_edit->text().isEmpty());
        page->clear_archive();
        QVERIFY(page->title_lines().isEmpty());
        QVERIFY(page->gr_pos_edit->text().isEmpty());
        QVERIFY(!page->hover_label->visible());
        // The mouse, the wheel and the buttons find no rows to show or periods to set.
        QTest::mouseMove(page->Chart1, spot + QPoint(1, 0));
        QWheelEvent wheel(QPointF(spot), page->Chart1->mapToGlobal(QPointF(spot)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page->Chart1, &wheel);
        // The same kind of right-button drag moves the period in the pan test, so the silence here
        // comes from the missing rows and not from a wrong gesture.
        QTest::mousePress(page->Chart1, Qt::RightButton, {}, spot);
        QTest::mouseMove(page->Chart1, spot - QPoint(80, 0));
        QTest::mouseRelease(page->Chart1, Qt::RightButton, {}, spot - QPoint(80, 0));
        QTest::mouseClick(page->undozoom_button, Qt::LeftButton);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(page->Chart1->graph(0)->dataCount(), 0);
        QVERIFY(page->gr_pos_edit->text().isEmpty());
        QVERIFY(!page->hover_label->visible());
    }

    // Nothing is connected to free_period_changed here, so the page itself has to take over the
    // new period, axis and offset.
    void zoom_without_an_owner_applies_the_period_itself() {
        auto page = make_page();
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        page->zoom_to({at(2008, 3, 3, 1), at(2008, 3, 3, 4, 30)});
        QCOMPARE(page->current_period().start_hour, std::uint8_t(1));
        QCOMPARE(page->current_period().end_minute, std::uint8_t(30));
        QCOMPARE(page->offset(), at(2008, 3, 3));
        // 1:00 counted from midnight of the 3rd is 1/24; the comparison allows for the rounding of
        // day fractions.
        QVERIFY(std::fabs(page->Chart1->xAxis->range().lower - 1.0 / 24) < 1e-9);
    }

    // Dragging moves the period with the paper: to the left shows later times, to the right
    // earlier ones, and the length stays the same.
    void pan_by_mouse_and_never_before_day_0() {
        auto page = make_page();
        QSignalSpy spy(page.get(), &graph_page::free_period_changed);
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 2), at(2008, 3, 3)), false);
        const double width = page->Chart1->xAxis->range().size();
        // The period is exactly one day, so a pixel is worth 1 / plot width of a day and 100
        // pixels move the start by 100 times that.
        const double days_per_pixel = width / page->Chart1->axisRect()->width();
        const QPoint start = pixel_of(*page, 0.5, 5);
        QTest::mousePress(page->Chart1, Qt::RightButton, {}, start);
        QTest::mouseMove(page->Chart1, start - QPoint(100, 0));
        QTest::mouseRelease(page->Chart1, Qt::RightButton, {}, start - QPoint(100, 0));
        // Only one signal for the whole drag, with the third argument true, so that the owner
        // keeps the vertical range.
        QCOMPARE(spy.size(), 1);
        QVERIFY(std::fabs(spy[0][0].toDouble() - (at(2008, 3, 2) + 100 * days_per_pixel)) < 1e-9);
        QVERIFY(spy[0][2].toBool());
        QVERIFY(!page->scrolling());
        // Ctrl with the left button pans as well.
        QTest::mousePress(page->Chart1, Qt::LeftButton, Qt::ControlModifier, start);
        QTest::mouseMove(page->Chart1, start + QPoint(50, 0));
        QTest::mouseRelease(page->Chart1, Qt::LeftButton, Qt::ControlModifier, start + QPoint(50, 0));
        QCOMPARE(spy.size(), 2);
        // Holds whether the second drag starts from the moved period or from the first one: 50
        // pixels back from either is earlier than 100 pixels forward.
        QVERIFY(spy[1][0].toDouble() < spy[0][0].toDouble());

        // A start far below zero is brought to day 0, and the end moves along, so the one-day
        // length is kept: 0 to 1.
        page->pan_to({-1e7, -1e7 + 1});
        QCOMPARE(spy.last()[0].toDouble(), 0.0);
        QVERIFY(std::fabs(spy.last()[1].toDouble() - 1.0) < 1e-9);
    }

    // save_graph picks the format by the extension and returns an empty string on success,
    // otherwise a message. Each file is read back by an independent reader.
    void save_in_each_format() {
        auto page = make_page();
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        QTemporaryDir dir;
        for (const char* ext : {"bmp", "png"}) {
            const QString path = dir.filePath(QStringLiteral("g.") + QLatin1String(ext));
            QCOMPARE(page->save_graph(path), QString());
            // The format is named explicitly, so a file with the right extension but other
            // contents fails to load.
            QImage image(path, ext);
            QVERIFY2(!image.isNull(), ext);
            QCOMPARE(image.size(), page->Chart1->size());
            QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
            // Consumption is 20 throughout the 3rd, so the line is level around noon and a few
            // pixels up and down are enough to find its red.
            const QPoint on_line = pixel_of(*page, at(2008, 3, 3, 12), 20);
            bool red = false;
            for (int dy = -2; dy <= 2; ++dy)
                red = red || image.pixelColor(on_line.x(), on_line.y() + dy) == QColor(Qt::red);
            QVERIFY2(red, ext);
        }
        QCOMPARE(page->save_graph(dir.filePath(QStringLiteral("g.svg"))), QString());
        QVERIFY(QSvgRenderer(dir.filePath(QStringLiteral("g.svg"))).isValid());
        QCOMPARE(page->save_graph(dir.filePath(QStringLiteral("g.pdf"))), QString());
        // Needs the pdftotext program on the machine. Finding the title shows that the PDF holds
        // real text that can be searched, not just a picture of it.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("g.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Серийный номер: 4321")));
        // A folder that does not exist has to give a message, not an empty string.
        QVERIFY(!page->save_graph(dir.filePath(QStringLiteral("missing/g.bmp"))).isEmpty());

        // Through the dialog, as the button opens it (no event loop of its own, so
        // the answer comes straight after the click): a name without a dot gets ".bmp".
        auto* dialog = new QFileDialog(page.get());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        page->use_dialogs(dialog, nullptr);
        QTest::mouseClick(page->savgr_button, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранение графика"));
        QCOMPARE(dialog->nameFilters().first(), QStringLiteral("Графический файл bmp (*.bmp)"));
        QCOMPARE(dialog->nameFilters().last(), QStringLiteral("*.* (*.*)"));
        for (const char* ext : {"png", "pdf", "svg"})
            QVERIFY2(dialog->nameFilters().filter(QStringLiteral("*.") + QLatin1String(ext)).size() == 1, ext);
        dialog->selectFile(dir.filePath(QStringLiteral("chart")));
        // The cast is needed because accept() is protected in QFileDialog but public in QDialog;
        // being virtual, it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its Save button does
        QVERIFY(!dialog->isVisible());
        QVERIFY(!QImage(dir.filePath(QStringLiteral("chart.bmp")), "bmp").isNull());
        // Cancelled: nothing is written; the dialog answers the next click afresh.
        QTest::mouseClick(page->savgr_button, Qt::LeftButton);
        dialog->reject();
        // Still the one chart.bmp saved before: the cancelled dialog added no file.
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("chart*")}, QDir::Files).size() == 1);
        QTest::mouseClick(page->savgr_button, Qt::LeftButton);
        // A name that already has an extension is kept, and the extension chooses the format.
        dialog->selectFile(dir.filePath(QStringLiteral("again.png")));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as its Save button does
        QVERIFY(!QImage(dir.filePath(QStringLiteral("again.png")), "png").isNull());
    }

    // Prints into a file through a PDF printer, so no real printer is needed. The dialog given to
    // use_dialogs takes the place of the page's own, and accepting it starts the printing.
    void print_to_pdf() {
        auto page = make_page();
        page->show_archive(input_for(archive_, archive_kind::hour, at(2008, 3, 1), at(2008, 3, 4, 23)), false);
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("print.pdf")));
        auto* dialog = new QPrintDialog(&printer, page.get());
        page->use_dialogs(nullptr, dialog);
        QTest::mouseClick(page->printgr_button, Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        dialog->accept();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("print.pdf")), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // Both the title lines and the unit on the value axis have to reach the paper, not only
        // the curve.
        QVERIFY2(out.contains(QStringLiteral("Временной интервал: 1.03.2008, 0:00 до 4.03.2008, 23:00")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("м3/час")));
    }
};

// Supplies main() with an application object. The moc file has to be included below because the
// class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(GraphPageTest)
#include "graph_page_qtest.moc"
