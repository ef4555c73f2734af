// Pictures of the archive views: the Report tab, the display-parameters
// window, the abnormal-situations window, the report's print preview and the
// help window, over a generated archive file.
#include "viewing_screenshots.h"
#include "picture_file.h"

#include "archive_fixture.h"

#include "ui/common/shell_state.h"
#include "ui/shell/help_form.h"
#include "ui/shell/mainun.h"
#include "ui/shell/startup.h"
#include "ui/viewing/table_view.h"
#include "ui/viewing/viewing_windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <cstdio>

namespace {

void settle() {
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

} // namespace

bool take_viewing_screenshots(tavlar::tavlar_application& program, const QString& out, const QString& work,
                              const char* suffix) {
    const QString file = test::generated_archive(QDir(work).filePath(QStringLiteral("demo-%1.ss5").arg(QString::fromLatin1(suffix))));
    tavlar::Tmainform* main = tavlar::app_windows().mainform;
    main->open_archive_file(file);
    settle();
    if (!save_picture(main, out, "report", suffix))
        return false;
    // The table in place of the text, its first cells selected.
    main->table_button->setChecked(true);
    main->StringGrid1->selectionModel()->select(
        QItemSelection(main->StringGrid1->model()->index(1, 0), main->StringGrid1->model()->index(3, 1)),
        QItemSelectionModel::ClearAndSelect);
    settle();
    const bool table_ok = save_picture(main, out, "report-table", suffix);
    main->table_button->setChecked(false);
    settle();
    if (!table_ok)
        return false;
    tavlar::Tparam_form* params = tavlar::app_windows().param_form;
    params->show_normal();
    settle();
    if (!save_picture(params, out, "display-parameters", suffix))
        return false;
    tavlar::Tnestarc_form* abnormal = tavlar::app_windows().nestarc_form;
    abnormal->show();
    settle();
    const bool ok = save_picture(abnormal, out, "abnormal-situations", suffix);
    abnormal->hide();
    if (!ok)
        return false;

    // The report's print preview: the page as it will be printed.
    main->pagecontrol1->setCurrentWidget(main->report_sheet);
    main->preview_button->click();
    settle();
    QWidget* preview = main->findChild<QWidget*>(QStringLiteral("print_preview"));
    if (!preview)
        return false;
    preview->resize(900, 700);
    settle();
    const bool previewed = save_picture(preview, out, "print-preview", suffix);
    preview->close();
    settle();
    if (!previewed)
        return false;

    // The help window on the main window's topic, a word being searched.
    for (const char* name : {"s5as31r.html", "s5as31e.html"})
        QFile::copy(QStringLiteral(TAVLAR_HELP_DIR "/") + QLatin1String(name),
                    tavlar::shell().program_folder + QLatin1String(name));
    tavlar::show_help(main->help_file, main->help_context);
    tavlar::Thelp_form* help = tavlar::app_windows().help_form;
    if (!help)
        return false;
    help->resize(760, 560);
    help->find_edit->setText(QString::fromUtf8(suffix[0] == 'r' ? "архив" : "archive"));
    settle();
    const bool helped = save_picture(help, out, "help", suffix);
    help->hide();
    (void)program;
    return helped;
}
