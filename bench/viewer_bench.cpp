// Viewer figures: start to a usable main window (splash aside), opening the
// largest archive file to the Report tab shown with every view built, and a
// change of the reporting period through Apply (best of several runs), a
// pan step of the graph (median and max), and the meter history window from
// OK to the report of a year of one meter shown (best of several runs).
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "archive_gen.h"
#include "bench_clock.h"
#include "history_year.h"
#include "image_slot.h"

#include "base/settings_store.h"
#include "ui/common/shell_state.h"
#include "ui/history/history_form.h"
#include "ui/shell/mainun.h"
#include "ui/shell/startup.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"
#include "ui/viewing/param_form.h"
#include "ui/viewing/viewing_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double best_ms(int runs, const std::function<double()>& run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

// Lets the windows paint what was just built.
void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("SUREL_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    auto key = tavlar::settings::reg_key::open(tavlar::settings::hive::local_machine, tavlar::settings::settings_key,
                                               true);
    key->write_string("Version", "3.3");
    key->write_integer("nastr_needed", 0);

    s5sim::gen_options o;
    o.memory_code = 4;
    o.months = 12;
    o.days = 62;
    o.full = true;
    const QString file = dir.filePath(QStringLiteral("largest.ss5"));
    if (!surel::test::save_image_file(s5sim::render(s5sim::make_model(o)), 4, 1, file.toStdString())) {
        std::fprintf(stderr, "viewer_bench: the archive file was not written\n");
        return 1;
    }

    tavlar::startup_options options;
    options.program_folder = dir.path();
    options.lock_folder = dir.path();
    options.splash_tick_ms = 0;

    const double start = best_ms(5, [&] {
        QElapsedTimer t;
        t.start();
        tavlar::tavlar_application program(options);
        program.start();
        settle();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        tavlar::app_windows().mainform->close();
        return ms;
    });

    tavlar::tavlar_application program(options);
    program.start();
    tavlar::Tmainform* main = tavlar::app_windows().mainform;
    tavlar::Tparam_form* params = tavlar::app_windows().param_form;
    settle();
    std::size_t rows = 0;
    const double open = best_ms(5, [&] {
        QElapsedTimer t;
        t.start();
        main->open_archive_file(file);
        settle();
        rows = program.document().table().table.rows.size();
        return double(t.nsecsElapsed()) / 1e6;
    });

    if (qEnvironmentVariableIsSet("VIEWER_BENCH_PARTS")) {
        tavlar::archive_document bare;
        tavlar::file_result fr;
        bare.load_archive_file(file.toStdString(), fr);
        bare.archive_refresh();
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            bare.refresh_views();
            std::printf("bare document views %.1f ms\n", t.nsecsElapsed() / 1e6);
        }
        auto& doc = program.document();
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            tavlar::file_result r;
            doc.load_archive_file(file.toStdString(), r);
            const double load = t.nsecsElapsed() / 1e6;
            doc.archive_refresh();
            const double refresh = t.nsecsElapsed() / 1e6 - load;
            doc.refresh_views();
            const double views = t.nsecsElapsed() / 1e6 - load - refresh;
            auto progress = std::move(doc.table_progress);
            doc.table_progress = nullptr;
            const double before = t.nsecsElapsed() / 1e6;
            doc.refresh_views();
            std::printf("views without the please-wait window %.1f; ", t.nsecsElapsed() / 1e6 - before);
            doc.table_progress = std::move(progress);
            QString text = main->RichEd->toPlainText();
            QElapsedTimer u;
            u.start();
            main->RichEd->setPlainText(text);
            const double set = u.nsecsElapsed() / 1e6;
            settle();
            const double paint = u.nsecsElapsed() / 1e6 - set;
            std::printf("load %.1f refresh %.1f views %.1f settext %.1f settle %.1f\n", load, refresh, views, set,
                        paint);
        }
    }
    // The minute archive over the whole archive is the largest table.
    main->arcsell_combo->setCurrentIndex(0);
    emit main->arcsell_combo->activated(0);
    const tavlar::period_controls whole = program.document().controls();
    std::size_t minute_rows = 0; // rows of the last build
    int flip = 0;
    const double apply = best_ms(5, [&] {
        // The whole archive, alternately from its first and its second minute,
        // so every Apply changes the period.
        const double from = whole.free_start + ((flip++ % 2) ? 0.0 : 1.0 / 1440.0);
        const QDateTime start_at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(from * 86400.0 + 0.5));
        params->startdiap_DatePicker->setDate(start_at.date());
        params->startdiap_time->setTime(start_at.time());
        QElapsedTimer t;
        t.start();
        params->timediap_apply->click();
        settle();
        minute_rows = program.document().table().table.rows.size();
        return double(t.nsecsElapsed()) / 1e6;
    });

    // Pan steps of the graph over the same table, as mouse steps make them: the
    // period is applied and every view rebuilt and shown, the report box too.
    std::vector<double> pans;
    for (int i = 0; i < 10; ++i) {
        const QCPRange r = main->graph_panel->Chart1->xAxis->range();
        const double shift = (i % 2 ? -10.0 : 10.0) / 1440;
        QElapsedTimer t;
        t.start();
        main->graph_panel->pan_to({r.lower + shift, r.upper + shift});
        settle();
        pans.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(pans.begin(), pans.end());
    const std::size_t pan_rows = program.document().table().table.rows.size();

    // Switching the kind from hour to minute on the Report tab, from the click
    // to the table painted (and, for comparison, to the text report painted),
    // over a short period and over the whole archive.
    auto free_period = [&](double from, double to) {
        auto at = [](double t) { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addSecs(qint64(t * 86400.0 + 0.5)); };
        params->startdiap_DatePicker->setDate(at(from).date());
        params->startdiap_time->setTime(at(from).time());
        params->enddiap_DatePicker->setDate(at(to).date());
        params->enddiap_time->setTime(at(to).time());
        params->timediap_apply->click();
        settle();
    };
    struct switch_figure {
        std::size_t rows;
        double table_ms, text_ms;
    };
    auto kind_switch = [&](double from, double to) {
        free_period(from, to);
        main->pagecontrol1->setCurrentWidget(main->report_sheet);
        switch_figure f{};
        for (const bool table : {true, false}) {
            main->table_button->setChecked(table);
            settle();
            const double ms = best_ms(5, [&] {
                main->arcsell_combo->setCurrentIndex(1);
                emit main->arcsell_combo->activated(1);
                settle();
                QElapsedTimer t;
                t.start();
                main->arcsell_combo->setCurrentIndex(0);
                emit main->arcsell_combo->activated(0);
                settle();
                return double(t.nsecsElapsed()) / 1e6;
            });
            f.rows = program.document().table().table.rows.size();
            (table ? f.table_ms : f.text_ms) = ms;
        }
        main->table_button->setChecked(false);
        return f;
    };
    const switch_figure long_switch = kind_switch(whole.free_start, whole.free_end);
    // The first hundred minutes the minute archive holds.
    const double first_minute = program.document().table().table.rows.front().time;
    const switch_figure short_switch = kind_switch(first_minute, first_minute + 99.0 / 1440.0);

    // The meter history window over a year of one meter's minutes: OK, the
    // read off the window's thread, the document's views and the report shown.
    const std::string store = dir.filePath(QStringLiteral("history.sqlite")).toStdString();
    bench::fill_history_year(store, 777);
    key->write_string("history_db", store);
    auto wait_for = [](const std::function<bool()>& done) {
        QElapsedTimer limit;
        limit.start();
        // Sleeps between the rounds, so the processor time is the program's work.
        while (!done() && limit.elapsed() < 60000) {
            QApplication::processEvents();
            QThread::msleep(1);
        }
        return done();
    };
    // The hour archive, as a fresh start shows it.
    main->arcsell_combo->setCurrentIndex(1);
    emit main->arcsell_combo->activated(1);
    std::size_t history_rows = 0;
    double history_cpu = 1e9;
    const double history = best_ms(5, [&] {
        main->history_item->trigger();
        auto* form = main->findChild<tavlar::thistory_form*>();
        if (!form || !wait_for([form] { return form->serial_combo->count() == 1; })) {
            std::fprintf(stderr, "viewer_bench: the meter history window listed no meter\n");
            std::exit(1);
        }
        form->serial_combo->setCurrentIndex(0); // the store's meter, not the archive on screen
        form->from_edit->setDateTime(QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
        form->to_edit->setDateTime(QDateTime(QDate(2008, 12, 31), QTime(23, 59)));
        QElapsedTimer t;
        t.start();
        const double cpu0 = bench::cpu_ms();
        form->ok_button->click();
        if (!wait_for([&] { return !form->isVisible() && main->pagecontrol1->currentWidget() == main->report_sheet; })) {
            std::fprintf(stderr, "viewer_bench: the history was not shown (window %s, \"%s\")\n",
                         form->isVisible() ? "open" : "closed", qPrintable(form->state_label->text()));
            std::exit(1);
        }
        settle();
        history_cpu = std::min(history_cpu, bench::cpu_ms() - cpu0);
        history_rows = program.document().table().table.rows.size();
        return double(t.nsecsElapsed()) / 1e6;
    });

    std::printf("viewer start to a usable main window (splash aside): %.1f ms\n", start);
    std::printf("open the largest archive (memory code 4, full) to the Report tab, hour archive, %zu rows: %.1f ms\n",
                rows, open);
    std::printf("period change through Apply, minute archive over the whole archive, %zu rows: %.1f ms\n",
                minute_rows, apply);
    std::printf("graph pan step in the main window, minute archive, %zu rows, 10 runs: median %.1f ms, max %.1f ms\n",
                pan_rows, pans[pans.size() / 2], pans.back());
    std::printf("meter history window, OK to the report shown, a year of one meter, hour archive, %zu rows: %.1f ms "
                "(best of 5; %.1f ms processor; target under 100 ms)\n",
                history_rows, history, history_cpu);
    for (const switch_figure& f : {short_switch, long_switch})
        std::printf("kind switch hour -> minute, %zu rows: table shown %.1f ms, text report shown %.1f ms\n", f.rows,
                    f.table_ms, f.text_ms);
    main->close();
    return 0;
}
