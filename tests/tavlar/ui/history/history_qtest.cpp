// The meter history in the viewer: the "Meter history" window reads a store
// filled from two overlapping generated images into the document, whose
// report equals s5tool's report over the same history; "Save as" refuses the
// history as an archive file; saving an archive file feeds the history only
// while the setting is on.
#include "archive_fixture.h"
#include "gui_support.h"

#include "ui/common/shell_state.h"
#include "history_model.h"
#include "history_time.h"
#include "image_cuts.h"
#include "ui/shell/mainun.h"
#include "ui/history/history_form.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

using namespace tavlar;

namespace {

QString minute_text(double day_count) {
    const date_parts p = decode_date_time(day_count);
    return QStringLiteral("%1-%2-%3T%4:%5")
        .arg(p.year)
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'))
        .arg(p.hour, 2, 10, QLatin1Char('0'))
        .arg(p.minute, 2, 10, QLatin1Char('0'));
}

QDateTime date_time(double day_count) { return QDateTime::fromString(minute_text(day_count), Qt::ISODate); }

std::int64_t downloads_in(const QString& store) {
    history::history_store h(store.toStdString());
    return h.meters().empty() ? 0 : h.meters().front().downloads;
}

} // namespace

class HistoryViewTest : public QObject {
    Q_OBJECT
  private:
    struct session {
        test::sandbox box;
        std::unique_ptr<tavlar_application> program;
        Tmainform* main = nullptr;
        QString store;

        // Without `store_set` the settings name no store (nor an archive folder).
        explicit session(bool history_on, bool store_set = true) {
            auto key = box.install();
            store = box.home() + QStringLiteral("/history.sqlite");
            if (store_set)
                key.write_string("history_db", store.toStdString());
            key.write_string("history", history_on ? "on" : "off");
            program = std::make_unique<tavlar_application>(box.options());
            if (!program->start())
                throw std::runtime_error("the program did not start");
            main = app_windows().mainform;
        }
        archive_document& doc() { return program->document(); }
    };

  private slots:
    void history_window_shows_the_merged_history() {
        session s(false);
        // Two downloads of one meter, overlapping in the middle, imported by s5tool.
        QStringList files;
        for (const std::vector<uint8_t>& image : surel::test::overlapping_downloads(4321)) {
            files << s.box.home() + QStringLiteral("/part%1.ss5").arg(files.size() + 1);
            QVERIFY(surel::test::save_image_file(image, 2, 1, files.last().toStdString()));
        }
        test::s5tool_output(QStringList{"history", "import", "--db", s.store} + files);
        time_range range;
        std::pair<std::int64_t, std::int64_t> hours;
        {
            history::history_store h(s.store.toStdString());
            range = history::history_time_range(h, 4321).value();
            hours = h.reading_range(4321, archive_kind::hour).value();
        }
        // A period across the overlap of the hour archives, with hours from both downloads.
        const double first_hour = history::day_count_of(hours.first), last_hour = history::day_count_of(hours.second);
        const double from = std::floor(first_hour + (last_hour - first_hour) * 0.2);
        const double to = std::floor(first_hour + (last_hour - first_hour) * 0.8) + 18.0 / 24;

        s.main->history_item->trigger();
        auto* form = s.main->findChild<thistory_form*>();
        QVERIFY(form && form->isVisible());
        QCOMPARE(form->store_edit->text(), s.store);
        // The store's only meter is offered with its whole stored span.
        QTRY_COMPARE(form->serial_combo->count(), 1);
        QCOMPARE(form->serial_combo->currentText().section(QLatin1Char(' '), 0, 0), QStringLiteral("4321"));
        QCOMPARE(form->from_edit->dateTime(), date_time(range.first));
        QCOMPARE(form->to_edit->dateTime(), date_time(range.last));

        form->from_edit->setDateTime(date_time(from));
        form->to_edit->setDateTime(date_time(to));
        form->ok_button->click();
        QTRY_VERIFY(!form->isVisible());
        QCOMPARE(s.doc().history_serial(), std::optional<std::int32_t>(4321));
        QCOMPARE(s.main->pagecontrol1->currentWidget(), s.main->report_sheet);
        const QStringList period{"--from", minute_text(from), "--to", minute_text(to), "--date-format",
                                 QString::fromStdString(s.doc().date_pattern())};
        const QString expected =
            test::s5tool_output(QStringList{"history", "report", "--db", s.store, "--serial", "4321"} + period);
        QCOMPARE(s.main->RichEd->toPlainText(), expected);
        // Every hour of the period is in the table: the merge left no hole.
        QCOMPARE(qsizetype(s.doc().table().table.rows.size()), qsizetype(std::lround((to - from) * 24)) + 1);
        QVERIFY(s.main->windowTitle().endsWith(QStringLiteral("История прибора 4321")));
        QVERIFY(s.main->status_label->text().startsWith(QStringLiteral("История прибора 4321;")));
        QTRY_VERIFY(s.main->nestarc_button->isEnabled());

        // Nothing to save as an archive file: a box says so, nothing is written
        // and closing does not ask to save.
        const QString copy = s.box.home() + QStringLiteral("/history.ss5");
        test::modal_script script;
        script.then(test::pick_file(copy)).press(QMessageBox::Ok);
        s.main->speedsaveas->click();
        QVERIFY(script.done());
        QVERIFY(script.seen().at(1).text.contains(QStringLiteral(".ss5")));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(s.doc().archive_saved());

        // An archive file opened afterwards is an archive file again.
        s.main->open_archive_file(files.first());
        QVERIFY(!s.doc().history_serial());
        QVERIFY(s.main->windowTitle().endsWith(QStringLiteral("part1.ss5")));
        QVERIFY(s.main->close());
    }

    void saving_an_archive_feeds_the_history_when_it_is_on() {
        for (bool on : {false, true}) {
            session s(on);
            s.main->open_archive_file(test::generated_archive(s.box.home() + QStringLiteral("/demo.ss5")));
            const QString copy = s.box.home() + QStringLiteral("/copy.ss5");
            test::modal_script script;
            script.then(test::pick_file(copy));
            s.main->speedsaveas->click();
            QVERIFY(script.done());
            QVERIFY(QFileInfo(copy).isFile());
            QCOMPARE(QFileInfo::exists(s.store), on);
            if (on)
                QCOMPARE(downloads_in(s.store), 1);
            // A name typed without an extension: "h1.ss5" is written, goes into
            // the history (no error box) and stands in the caption.
            test::modal_script bare;
            bare.then(test::pick_file(s.box.home() + QStringLiteral("/h1")));
            s.main->speedsaveas->click();
            QVERIFY(bare.done());
            QVERIFY(QFileInfo(s.box.home() + QStringLiteral("/h1.ss5")).isFile());
            QVERIFY2(s.main->windowTitle().endsWith(QStringLiteral("h1.ss5")), qPrintable(s.main->windowTitle()));
            if (on)
                QCOMPARE(downloads_in(s.store), 1); // the same readings again: nothing new, no conflict
        }
    }

    // A name typed without extension is saved as NAME.ss5 by the library; the
    // history import, the caption and the status line use that same file.
    void a_bare_name_is_saved_imported_and_shown_as_the_file_written() {
        session s(true);
        s.main->open_archive_file(test::generated_archive(s.box.home() + QStringLiteral("/demo.ss5")));
        const QString bare = s.box.home() + QStringLiteral("/h1");
        test::modal_script script;
        script.then(test::pick_file(bare)).press(QMessageBox::Ok); // the box would be the failed import
        s.main->speedsaveas->click();
        QCOMPARE(script.seen().size(), std::size_t(1));
        QVERIFY(QFileInfo(bare + QStringLiteral(".ss5")).isFile());
        QVERIFY(!QFileInfo::exists(bare));
        QCOMPARE(downloads_in(s.store), 1);
        QVERIFY2(s.main->status_label->text().startsWith(QStringLiteral("Архив из файла ") + bare +
                                                        QStringLiteral(".ss5;")),
                 qPrintable(s.main->status_label->text()));
        QCOMPARE(QString::fromStdString(s.doc().file_name()), bare + QStringLiteral(".ss5"));
    }

    // No store in the settings: the window says so and OK waits for one;
    // "Browse..." picks an SQLite store file.
    void without_a_store_the_window_says_so_and_browses() {
        session s(false, false);
        const QString archive = test::generated_archive(s.box.home() + QStringLiteral("/demo.ss5"));
        const QString chosen = s.box.home() + QStringLiteral("/picked.sqlite");
        test::s5tool_output(QStringList{"history", "import", "--db", chosen, archive});

        s.main->history_item->trigger();
        auto* form = s.main->findChild<thistory_form*>();
        QVERIFY(form && form->isVisible());
        QVERIFY(form->store_edit->text().isEmpty());
        QVERIFY(!form->ok_button->isEnabled());
        QCOMPARE(form->state_label->text(),
                 QStringLiteral("База истории не задана: введите путь к файлу базы или нажмите \"Обзор...\"."));
        QCOMPARE(form->browse_button->text(), QStringLiteral("Обзор..."));

        test::modal_script script;
        script.then(test::pick_file(chosen));
        form->browse_button->click();
        QVERIFY(script.done());
        QCOMPARE(form->store_edit->text(), chosen);
        QVERIFY(form->ok_button->isEnabled());
        QTRY_COMPARE(form->serial_combo->count(), 1);
        QCOMPARE(form->state_label->text(), QStringLiteral("Приборов в истории: 1"));

        form->store_edit->clear(); // typed away again
        QVERIFY(!form->ok_button->isEnabled());
        QCOMPARE(form->serial_combo->count(), 0);
        form->reject();
    }

    void a_failed_import_leaves_the_file_saved_and_says_so() {
        session s(true);
        // A folder where the store's file should be: the store cannot be opened.
        QDir().mkpath(s.store);
        s.main->open_archive_file(test::generated_archive(s.box.home() + QStringLiteral("/demo.ss5")));
        const QString copy = s.box.home() + QStringLiteral("/copy.ss5");
        test::modal_script script;
        script.then(test::pick_file(copy)).press(QMessageBox::Ok);
        s.main->speedsaveas->click();
        QVERIFY(script.done());
        QVERIFY(QFileInfo(copy).isFile());
        QVERIFY(script.seen().at(1).text.startsWith(QStringLiteral("Архив сохранен в файле, но не добавлен в историю")));
        QVERIFY(s.doc().archive_saved());
    }
};

QTEST_MAIN(HistoryViewTest)
#include "history_qtest.moc"
