// The Excel export of the viewer: the selection window and its rules, the
// overwrite question, the export running on a worker while the window stays
// live, and the failures shown in boxes.
#include "gui_support.h"

#include "ui/common/lang_updators.h"
#include "base/strings.h"
#include "ui/excel/selxls.h"
#include "ui/excel/xls_export.h"
#include "generated_archive.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace tavlar;

namespace {

// The largest image the meter holds: three kinds at full depth plus events.
const loaded_archive& large_archive() {
    static const loaded_archive a = [] {
        s5sim::gen_options o;
        o.memory_code = 4;
        o.full = true;
        return tavlar::test::archive_from_model(s5sim::make_model(o));
    }();
    return a;
}

xls_export_input input_for(const loaded_archive& a) {
    xls_export_input in;
    in.archive = a;
    const time_range range = a.archive.archive_time_range(0);
    in.options.request.period = period_between(range.first, range.last);
    // The free period of the controls is the applied one: the minute sheet's coupling takes it.
    in.options.free_start = range.first, in.options.free_end = range.last;
    in.options.serial = a.serial;
    in.options.period_type = belarus_month;
    in.options.month_year = 2008, in.options.month = 11;
    return in;
}

// An owner window with the selection window and the exporter over a source.
struct export_setup {
    explicit export_setup(Txls_export::input_source source = [] { return std::optional(input_for(large_archive())); })
        : selection(&owner), exporter(&owner, &selection, std::move(source)), done(&exporter, &Txls_export::finished) {
        owner.show();
    }
    QTemporaryDir dir;
    QWidget owner;
    Tselxls_frm selection;
    Txls_export exporter;
    QSignalSpy done;
};

struct read_file {
    QByteArray operator()(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

class XlsExportTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { set_langid(lang_russian); }
    void cleanup() {
        set_langid(lang_russian);
        updater_list().update_all();
    }

    void selection_window_layout_texts_and_result() {
        Tselxls_frm w;
        QCOMPARE(w.size(), QSize(452, 156));
        QCOMPARE(w.windowTitle(), QStringLiteral("Выбор архивов для  сохранения"));
        const struct {
            QCheckBox* box;
            const char* name;
            int top;
            const char* en;
        } boxes[] = {{w.minarc_xls_save_box, "minarc_xls_save_box", 24, "save minute archive"},
                     {w.hourarc_xls_save_box, "hourarc_xls_save_box", 40, "save hour archive"},
                     {w.sutkiarc_xls_save_box, "sutkiarc_xls_save_box", 56, "save daily archive"},
                     {w.nestarc_xls_save_box, "nestarc_xls_save_box", 88,
                      "save archive of abnormal and special situations"}};
        for (const auto& b : boxes) {
            QCOMPARE(b.box->objectName(), QString::fromLatin1(b.name));
            QCOMPARE(b.box->pos(), QPoint(32, b.top));
            QVERIFY(b.box->isChecked());
        }
        QCOMPARE(w.ok_button->pos(), QPoint(88, 120));
        QCOMPARE(w.cancel_button->pos(), QPoint(272, 120));
        QCOMPARE(w.cancel_button->text(), QStringLiteral("Отмена"));

        set_langid(lang_english);
        updater_list().update_all();
        QCOMPARE(w.windowTitle(), QStringLiteral("Select an archives for saving"));
        QCOMPARE(w.cancel_button->text(), QStringLiteral("Cancel"));
        for (const auto& b : boxes) {
            QCOMPARE(b.box->text(), QString::fromLatin1(b.en));
            // Nothing is cut off in the longer language.
            QVERIFY(b.box->sizeHint().width() <= b.box->width());
        }

        // OK sets the flag and closes; Cancel only closes; the boxes keep their state.
        w.hourarc_xls_save_box->setChecked(false);
        w.selected = false;
        QTimer::singleShot(0, w.ok_button, &QPushButton::click);
        w.exec();
        QVERIFY(w.selected);
        w.selected = false;
        QTimer::singleShot(0, w.cancel_button, &QPushButton::click);
        w.exec();
        QVERIFY(!w.selected);
        QVERIFY(!w.hourarc_xls_save_box->isChecked());
        QVERIFY(w.minarc_xls_save_box->isChecked());
    }

    // "Cancel" in the selection window: no export, and the next "Save as" asks again.
    void selection_cancel_exports_nothing() {
        export_setup e;
        auto& [dir, owner, selection, exporter, done] = e;
        QSignalSpy began(&exporter, &Txls_export::exporting);
        for (int round = 0; round < 2; ++round) {
            exporter.save_as(dir.filePath(QStringLiteral("never")), xls_style::standard);
            QVERIFY(selection.isVisible());
            selection.cancel_button->click();
            QVERIFY(!selection.isVisible());
        }
        QVERIFY(!exporter.busy());
        QCOMPARE(began.size(), 0);
        QCOMPARE(done.size(), 0);
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // The export runs on a worker: the window's timers keep firing, the
    // progress window shows, and the end reports the sheets written.
    void standard_export_keeps_the_window_live() {
        export_setup e;
        auto& [dir, owner, selection, exporter, done] = e;

        // The selection window: the hour archive left out.
        ::test::modal_script script;
        script.then([&](QWidget* w) {
            if (w != &selection) return false;
            selection.hourarc_xls_save_box->setChecked(false);
            selection.ok_button->click();
            return true;
        });
        QElapsedTimer since;
        qint64 longest_gap = 0, last = 0;
        bool progress_seen = false;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, [&] {
            longest_gap = std::max(longest_gap, since.elapsed() - last);
            last = since.elapsed();
            progress_seen = progress_seen || exporter.progress_window()->isVisible();
        });
        const QString path = dir.filePath(QStringLiteral("report"));
        // The selection window opens without a nested event loop: save_as
        // returns at once and the export starts when "OK" closes the window.
        QSignalSpy began(&exporter, &Txls_export::exporting);
        exporter.save_as(path, xls_style::standard);
        QVERIFY(selection.isVisible());
        QVERIFY(!exporter.busy());
        QTRY_VERIFY(script.done());
        since.start();
        ticker.start();
        QVERIFY(!selection.isVisible());
        QVERIFY(exporter.busy());
        QCOMPARE(began.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
        ticker.stop();
        QVERIFY(progress_seen);
        QVERIFY2(longest_gap < 250, qPrintable(QString::number(longest_gap)));
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(done[0][1].toInt(), int(archive_kind::day)); // the last kind exported
        QCOMPARE(done[0][2].toInt(), int(report_type::period)); // the minute sheet left a free period
        QVERIFY(QFileInfo(path + QStringLiteral(".xls")).size() > 100000);
        QVERIFY(!exporter.busy());
        QVERIFY(!exporter.progress_window()->isVisible());
    }

    void overwrite_question_no_keeps_the_file_yes_replaces_it() {
        export_setup e;
        auto& [dir, owner, selection, exporter, done] = e;
        const QString path = dir.filePath(QStringLiteral("month.xls"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        ::test::modal_script no;
        no.press(QMessageBox::No);
        exporter.save_as(path, xls_style::belarus);
        QTRY_VERIFY(no.done());
        QCOMPARE(no.seen()[0].text, QStringLiteral("Файл уже существует. Перезаписать ?"));
        QCOMPARE(no.seen()[0].title, QStringLiteral("Warning"));
        QVERIFY(!exporter.busy());
        QCOMPARE(read_file()(path), QByteArray("older"));

        ::test::modal_script yes;
        yes.press(QMessageBox::Yes);
        exporter.save_as(path, xls_style::belarus);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(done[0][1].toInt(), -1);
        QVERIFY(read_file()(path) != QByteArray("older"));
    }

    // A month the report cannot make and a file that cannot be written: an
    // error box, and nothing counts as saved.
    void failures_are_shown_and_leave_the_archive_unsaved() {
        int month = 13;
        export_setup e([&] {
            xls_export_input in = input_for(large_archive());
            in.options.month = month;
            return std::optional(in);
        });
        auto& [dir, owner, selection, exporter, done] = e;
        ::test::modal_script bad_month;
        bad_month.press(QMessageBox::Ok);
        exporter.save_as(dir.filePath(QStringLiteral("m.xls")), xls_style::belarus);
        QTRY_VERIFY(bad_month.done());
        QCOMPARE(bad_month.seen()[0].text,
                 QStringLiteral("Internal error in \"make_belarus_report_month\": incorrect month: 13"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0][0].toBool(), false);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("m.xls"))));

        month = 11;
        ::test::modal_script no_folder;
        no_folder.press(QMessageBox::Ok);
        const QString missing = dir.filePath(QStringLiteral("no/such/folder/m.xlsx"));
        exporter.save_as(missing, xls_style::belarus);
        QTRY_VERIFY(no_folder.done());
        QVERIFY2(no_folder.seen()[0].text.startsWith(QStringLiteral("Cannot create \"") + missing),
                 qPrintable(no_folder.seen()[0].text));
        QCOMPARE(done.size(), 2);
        QCOMPARE(done[1][0].toBool(), false);
    }

    // Without an archive the export refuses before anything runs.
    void no_archive_no_export() {
        export_setup e([] { return std::optional<xls_export_input>(); });
        Txls_export& exporter = e.exporter;
        ::test::modal_script refused;
        refused.press(QMessageBox::Ok);
        exporter.export_belarus(QStringLiteral("/tmp/never.xls"));
        QTRY_VERIFY(refused.done());
        QCOMPARE(refused.seen()[0].text, QStringLiteral("Нечего сохранять"));
        QVERIFY(!exporter.busy());
    }
};

QTEST_MAIN(XlsExportTest)
#include "xls_export_qtest.moc"
