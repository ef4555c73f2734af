// What the main window does: files and caption, folders, closing, relayout,
// language refresh, recent files and the small handlers of its controls.
#include "mainun.h"

#include "aboutun.h"
#include "ui/acquisition/device_choice.h"
#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/download_page.h"
#include "ui/acquisition/tuning_page.h"
#include "ui/common/controls.h"
#include "ui/excel/xls_export.h"
#include "help_form.h"
#include "ui/common/message_box.h"
#include "para_file_form_un.h"
#include "ui/common/qtext.h"
#include "shell_settings.h"
#include "ui/common/shell_state.h"
#include "base/viewer_settings.h"
#include "ui/viewing/archive_files.h"
#include "ui/viewing/table_view.h"
#include "ui/viewing/view_pages.h"
#include "ui/viewing/graph_page.h"

#include "surel_files/archive_name.h"
#include "surelcom.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace tavlar {
namespace {

// Width a window keeps for its frame buttons; the caption text must leave it free.
constexpr int k_min_track_width = 136;

// ".ss5" added when there is no dot, then the last n characters behind "...".
// The case stays: two paths that differ only in case are two files here.
QString shorten_file_name(const QString& name, int n) {
    const QString s = QString::fromStdString(surel::files::archive_file_name(name.toStdString()));
    // The name stays whole while it is shorter than n. "data.ss5" has 8 characters, so n = 9
    // returns it unchanged and n = 5 gives "...a.ss5".
    if (s.size() < n)
        return s;
    return QStringLiteral("...") + s.right(n);
}

} // namespace

// --- files and caption ---------------------------------------------------------

void Tmainform::speedopenClick() {
    // Set before each showing, so the dialog starts in the current archive folder and not where
    // the user last browsed.
    Openarc1_dlg->setDirectory(shell().archive_folder);
    if (Openarc1_dlg->exec() == QDialog::Accepted && !Openarc1_dlg->selectedFiles().isEmpty())
        open_archive_file(Openarc1_dlg->selectedFiles().first());
}

// An empty name from the loader is the failure signal. On success that returned name, not the path
// passed in, goes to the recent list before the views are rebuilt.
void Tmainform::open_archive_file(const QString& path) {
    const QString name = load_archive_file(doc_, path);
    if (name.isEmpty()) {
        // A recent file that is gone was reported by the library; it leaves the list.
        if (!QFileInfo::exists(path) && recent->remove(path.toStdString()))
            refresh_recent_menu();
        // A refused file takes the old archive with it: no page may show it on.
        take_archive_configuration();
        // Leaves Report or Graph if the document is now without an archive, and announces the
        // presence either way.
        tab_check();
        return;
    }
    add_recent_file(name);
    archive_refresh();
}

// The report folder is handed over before the rebuild, so a change of the archive folder since the
// last refresh is known to the document by then.
void Tmainform::archive_refresh() {
    doc_.set_report_folder(shell().archive_folder.toStdString());
    show_refreshed(doc_.archive_refresh());
}

// Takes the same route as archive_refresh, except that the document first receives the slot and
// its result is what show_refreshed displays.
void Tmainform::take_downloaded_slot(uint8_t slot) {
    // The session handed the image over: the document owns it from here on.
    doc_.set_report_folder(shell().archive_folder.toStdString());
    show_refreshed(doc_.image_received(slot));
}

// The document changes state first, because take_archive_configuration then works from what the
// document holds. acquisition_failed keeps the same order.
void Tmainform::acquisition_started() {
    doc_.acquisition_started();
    take_archive_configuration();
}

void Tmainform::acquisition_failed() {
    doc_.acquisition_failed();
    take_archive_configuration();
}

// Common end of a file opening, a refresh and a download. The messages come first and the offer of
// the display-parameters window last, after tab_check has announced the archive, so receivers of
// the offer already know that one is present.
void Tmainform::show_refreshed(const refresh_result& result) {
    show_refresh_messages(doc_, result);
    take_archive_configuration();
    if (doc_.arc_present())
        pagecontrol1->setCurrentWidget(report_sheet);
    tab_check();
    if (doc_.arc_present())
        emit display_parameters_offered();
}

// The presence signal goes out on every call, changed or not, so its receivers must tolerate
// repeats. views_timer_step, in contrast, emits it on a change.
void Tmainform::tab_check() {
    if (!doc_.arc_present()) {
        QWidget* page = pagecontrol1->currentWidget();
        if (page == report_sheet || page == graph_sheet) {
            // The page changes before the box opens. Should the change bring a nested tab_check,
            // it finds the load page current and shows no second box.
            pagecontrol1->setCurrentWidget(load_page);
            show_box(qtext(334), QString(), box_kind::information);
        }
    }
    emit archive_presence(doc_.arc_present());
}

void Tmainform::update_status_line() {
    // The tuning page shows a meter's configuration, which need not be the
    // held archive's meter: there the line names the configuration's meter.
    if (tunep && pagecontrol1->currentWidget() == nastr_sheet) {
        status_label->setText(tunep->meter_status_text());
        return;
    }
    QString line;
    qsizetype path_start = 0, path_length = 0; // the file path, shortened first in a narrow window
    // The origin decides the first part of the line. With no origin the label is cleared and the
    // method returns, so no serial or period can be appended to an empty line.
    switch (doc_.origin()) {
    case archive_origin::none:
        status_label->set_text(QString());
        return;
    case archive_origin::history: line = history_caption(); break;
    case archive_origin::device: line = qtext(1731); break;
    case archive_origin::file:
        line = qtext(1730);
        // Start and length mark the path inside the line. With a 6-character prefix and a
        // 20-character path they are 6 and 20; for the other origins both stay 0. Later parts are
        // appended behind the path, so the marks remain valid.
        path_start = line.size();
        line += QString::fromStdString(doc_.file_name());
        path_length = line.size() - path_start;
        break;
    }
    if (doc_.arc_present()) {
        const std::int32_t serial = doc_.serial();
        const report_period& p = doc_.period();
        // Day, month and minute are padded to two digits, the hour is not: 5, 3, 2024, 7, 4 gives
        // "05.03.2024 7:04".
        const auto when = [](int d, int m, int y, int h, int mi) {
            return QStringLiteral("%1.%2.%3 %4:%5")
                .arg(d, 2, 10, QLatin1Char('0'))
                .arg(m, 2, 10, QLatin1Char('0'))
                .arg(y)
                .arg(h)
                .arg(mi, 2, 10, QLatin1Char('0'));
        };
        // A serial of 0 or below counts as unknown and is replaced by a text. device_folder_path
        // draws the same line for the folder name.
        line += QStringLiteral("; ") + qtext(1732) + (serial > 0 ? QString::number(serial) : qtext(157));
        line += QStringLiteral("; ") + qtext(1733) +
                when(p.start_day, p.start_month, p.start_year, p.start_hour, p.start_minute) +
                QStringLiteral(" - ") + when(p.end_day, p.end_month, p.end_year, p.end_hour, p.end_minute);
    }
    status_label->set_text(line, path_start, path_length);
}

void Tmainform::arcsell_comboChange() {
    // The kind whose item text equals the shown text; none matching keeps the kind.
    for (int i = 0; i < arcsell_combo->count(); ++i)
        if (arcsell_combo->itemText(i) == arcsell_combo->currentText()) {
            // The item's index is cast straight to the kind, so the order of the items must stay
            // that of archive_kind.
            doc_.select_archive_kind(archive_kind(i));
            break;
        }
    // Without the blocker, setting the index could call this handler again. The index is then
    // taken from the document, so the list shows the kind really in force even when no item
    // matched.
    const QSignalBlocker quiet(arcsell_combo);
    arcsell_combo->setCurrentIndex(int(doc_.kind()));
}

// Accepts exactly one local file ending in .ss5, in either case. Qt delivers no drop for a drag
// that was not accepted.
void Tmainform::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.first().isLocalFile() &&
        urls.first().toLocalFile().endsWith(QStringLiteral(".ss5"), Qt::CaseInsensitive))
        event->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* event) {
    // The count is tested first, so first() is not reached on an empty list.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    // Opened after the drop has finished, so the source is not kept waiting by boxes.
    const QString path = urls.first().toLocalFile();
    // The path is copied into the lambda because the event's data does not outlive this handler.
    // With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, path] { open_archive_file(path); });
}

void Tmainform::speedsaveasClick() { saveas_command(); }

// Gives no result: a cancelled dialog, a refused save and a started export all just return.
// settle_unsaved_archive therefore looks at archive_saved and at the export's active state
// afterwards.
void Tmainform::saveas_command() {
    if (!doc_.archive_loaded()) {
        show_box(qtext(300), qtext(301), box_kind::warning);
        return;
    }
    if (xls_export_ && xls_export_->active())
        return; // one export at a time; its windows are in front
    // The device's own folder is offered when it exists; it is not created here, that is
    // createdir_buttonClick's work. Otherwise the dialog starts in the archive folder.
    const QString device_folder = device_folder_path();
    savearc_dlg->setDirectory(QFileInfo(device_folder).isDir() ? device_folder : shell().archive_folder);
    // Suggests the current day as the name, without an ending: 5 March 2024 gives "05_03_24".
    savearc_dlg->selectFile(QDate::currentDate().toString(QStringLiteral("dd_MM_yy")));
    const QStringList filters = savearc_dlg->nameFilters();
    // The stored type counts from 1 while the list counts from 0. A value outside 1 to the number
    // of filters leaves the dialog's own choice.
    if (shell().save_file_type >= 1 && shell().save_file_type <= filters.size())
        savearc_dlg->selectNameFilter(filters[shell().save_file_type - 1]);
    if (savearc_dlg->exec() != QDialog::Accepted || savearc_dlg->selectedFiles().isEmpty())
        return;
    QString chosen = savearc_dlg->selectedFiles().first();
    // Back to counting from 1. A filter that is not found gives -1 + 1 = 0, which, like type 1,
    // goes on to the archive save below.
    const int file_type = int(filters.indexOf(savearc_dlg->selectedNameFilter())) + 1;
    // File types 2 and 3: Excel 5 and Office Open XML workbooks of the
    // document's model; the writer picks the format by the name's ending.
    if (file_type == 2 || file_type == 3) {
        if (file_type == 3 && !chosen.contains(QLatin1Char('.')))
            chosen += QStringLiteral(".xlsx");
        // Without the display-parameters window its style cannot be asked, and the standard style
        // is used.
        const bool belarus = app_windows().par_envir_form && app_windows().par_envir_form->xls_report_style() == 1;
        if (xls_export_)
            xls_export_->save_as(chosen, belarus ? xls_style::belarus : xls_style::standard);
        return;
    }
    save_archive_file(doc_, chosen); // the caption follows the document
    update_status_line();
}

void Tmainform::attach_excel_export(Tselxls_frm* selection) {
    // Later calls change nothing, and a null selection leaves the export uncreated, so a later
    // call can still create it. Code that uses the export tests the pointer for that reason.
    if (xls_export_ || !selection)
        return;
    // A workbook is not the archive: an export neither saves the archive nor
    // makes an archive that is on disk unsaved.
    xls_export_ = new Txls_export(this, selection, [this] { return export_input_of(doc_); });
    // The success flag is ignored: the kind and type are followed after a failed export as well.
    connect(xls_export_, &Txls_export::finished, this,
            [this](bool, int last_kind, int last_type) { excel_export_finished(last_kind, last_type); });
}

void Tmainform::excel_export_finished(int last_kind, int last_type) {
    // The export coupled each sheet's kind to the report type; the viewer ends where it did.
    if (last_kind >= 0 && last_kind <= int(archive_kind::day) && last_type >= 0 && last_type <= int(report_type::day))
        doc_.select_kind_and_type(archive_kind(last_kind), report_type(last_type)); // the lists follow
}

// Tries tail lengths from 100 down to 3 and takes the first caption that fits, so the longest
// readable tail wins. A 636-pixel window leaves 500 pixels for the text. If nothing fits, the
// two-character tail is used unmeasured, such as "...s5".
QString Tmainform::caption_for(const QString& file_name, int window_width) const {
    const QString base = qtext(100);
    if (file_name.isEmpty())
        return base;
    QFont bold = font();
    // Measured in bold, which usually runs wider than the regular face, so a text measured in the
    // regular font could come out too long.
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int available = window_width - k_min_track_width;
    for (int n = 100; n > 2; --n) {
        const QString candidate = base + QStringLiteral(":   ") + shorten_file_name(file_name, n);
        if (metrics.horizontalAdvance(candidate) < available)
            return candidate;
    }
    return base + QStringLiteral(":   ") + shorten_file_name(file_name, 2);
}

void Tmainform::update_caption() {
    // A history has its own caption and does not go through the shortening for file names.
    if (doc_.origin() == archive_origin::history)
        setWindowTitle(qtext(100) + QStringLiteral(":   ") + history_caption());
    else
        setWindowTitle(caption_for(QString::fromStdString(doc_.file_name()), width()));
}

// --- folders -------------------------------------------------------------------

void Tmainform::set_archive_folder(const QString& folder) {
    shell_state& s = shell();
    s.archive_folder = folder;
    QDir dir(folder);
    // Emptiness is tested separately because Qt takes an empty path as the current directory,
    // which would pass exists().
    if (folder.isEmpty() || !dir.exists()) {
        if (!folder.isEmpty())
            QDir().mkdir(folder); // one level; a failure shows in the check below
        if (folder.isEmpty() || !QDir(folder).exists())
            s.archive_folder = s.documents_folder;
    }
    // The dialogs must have been built before this runs, since each pointer is used unchecked.
    for (QFileDialog* d : {Openarc1_dlg, savearc_dlg, savtxt_dialog, Savgr_dialog})
        d->setDirectory(s.archive_folder);
}

void Tmainform::apply_settings(const viewer_settings& s) {
    // Each value is optional: one that is absent leaves the present folder, speed or port as it
    // is.
    if (s.arcdir)
        set_archive_folder(QString::fromStdString(*s.arcdir));
    if (s.speed)
        speed_combo->setEditText(QString::fromStdString(*s.speed));
    if (s.comport)
        port_combo->setEditText(QString::fromStdString(*s.comport));
}

void Tmainform::apply_geometry(const viewer_settings& s) {
    // Text that does not decode to a geometry makes restoreGeometry fail, and the window then
    // keeps its present place and size.
    if (s.window_geometry)
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*s.window_geometry)));
}

// Counterpart of apply_settings and apply_geometry for the line and the window. The archive folder
// is not filled in here.
viewer_settings Tmainform::collect_settings() const {
    viewer_settings s;
    s.speed = speed_combo->currentText().toStdString();
    s.comport = port_combo->currentText().toStdString();
    s.window_geometry = saveGeometry().toBase64().toStdString();
    return s;
}

QString Tmainform::device_folder_path() const {
    const int32_t serial = doc_.serial();
    // The substitute name is taken in English whatever the current language, so a language switch
    // does not lead to a different folder. A serial of 1234 gives the folder "1234".
    const QString name = serial < 1 ? qtext_in(157, lang_english) : QString::number(serial);
    return with_slash(shell().archive_folder) + name;
}

void Tmainform::createdir_buttonClick() {
    const QString folder = device_folder_path();
    if (QFileInfo(folder).isDir()) {
        show_box(qtext(330), QStringLiteral("!"), box_kind::information);
        return;
    }
    // mkdir creates one level, so this also fails when the archive folder itself does not exist.
    if (!QDir().mkdir(folder)) {
        show_box(QStringLiteral("Cannot create directory"), QStringLiteral("Warning"), box_kind::warning);
        return;
    }
    show_box(qtext(331), QStringLiteral("!"), box_kind::information);
}

// --- closing -------------------------------------------------------------------

bool Tmainform::FormCloseQuery() {
    // Closing cannot cut off a configuration write: the meter would be left
    // erased and not configured.
    if (viewer_session().running() == acquire::operation::config_write) {
        show_box(qtext(453) + QStringLiteral("\r\n") + qtext(2430), QStringLiteral("!"), box_kind::warning);
        return false;
    }
    // A running export is waited for: closing would cut it off half-written.
    if (xls_export_ && xls_export_->active())
        return false;
    return settle_unsaved_archive(302);
}

// Asks in a loop until the archive is saved or the user decides. An archive already saved passes
// without a question, and No returns true while the archive stays marked unsaved.
bool Tmainform::settle_unsaved_archive(int question) {
    while (!doc_.archive_saved()) {
        const auto answer = show_box(qtext(question), qtext(303), box_kind::question,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::No)
            return true;
        // The result is read from the loop condition: a cancelled or failed save leaves the
        // archive unsaved, so the question comes again.
        saveas_command();
        // An Excel export goes on after the command returned: it is waited for.
        if (xls_export_ && xls_export_->active())
            return false;
    }
    return true;
}

void Tmainform::FormClose() {
    // Set first, so that a resize arriving during the closing no longer starts a relayout.
    shell().closing_in_progress = true;
    save_recent_files();
    save_window_settings(*this);
    Timer1->stop();
}

void Tmainform::closeEvent(QCloseEvent* event) {
    // Everything that can stop the closing is asked here, before FormClose stores anything or
    // stops the timer.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit closed();
}

// --- relayout ------------------------------------------------------------------

void Tmainform::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!shell().closing_in_progress)
        apply_layout();
}

// Stores distances to the right and bottom edges, from which apply_layout computes new sizes. With
// a client of 800 and pages of 790, page_right is 10, so a client of 1000 gives pages of 990. The
// controls must have their final start-up sizes when this runs.
void Tmainform::record_layout_margins() {
    layout_margins& m = margins;
    const QWidget* client = centralWidget();
    const int cw = client->width(), ch = client->height();
    m.min_width = width();
    m.min_height = height();
    m.page_right = cw - pagecontrol1->width();
    m.page_bottom = ch - pagecontrol1->y() - pagecontrol1->height();
    m.sheet_dw = pagecontrol1->width() - report_sheet->width();
    m.sheet_dh = pagecontrol1->height() - report_sheet->height();
    const int sw = report_sheet->width(), sh = report_sheet->height();
    m.grid_bottom = sh - StringGrid1->y() - StringGrid1->height();
    // The left position is not subtracted here, nor for page_right and bevel_right. apply_layout
    // leaves it out as well, so the two agree; a change to one side needs the same change to the
    // other.
    m.grid_right = sw - StringGrid1->width();
    m.text_right = sw - RichEd->width() - RichEd->x();
    m.text_bottom = sh - RichEd->y() - RichEd->height();
    m.text_gap = savtxt_button->y() - (RichEd->y() + RichEd->height());
    m.bevel_right = cw - Bevel1->width();
    m.kind_gap = nestarc_button->x() - (arcsell_combo->x() + arcsell_combo->width());
    // The report sheet's width stands for the load page's, as all pages of a tab widget share one
    // size.
    m.panel_right = sw - groupbox_syom->x() - groupbox_syom->width();
    m.list_right = groupbox_syom->width() - syom_ListBox->x() - syom_ListBox->width();
    // The order fixes which entry of f485_right belongs to which field; apply_layout lists the
    // fields in the same order.
    const QLineEdit* fields[] = {sernum_485_edit, netnum_485_edit, descr_485_edit};
    for (int i = 0; i < 3; ++i)
        m.f485_right[i] = s5net_box->width() - fields[i]->x() - fields[i]->width();
    m.recorded = true;
    setMinimumSize(m.min_width, m.min_height);
}

void Tmainform::apply_layout() {
    // Before the recording all margins are 0, and a layout made from them would stretch the
    // controls to the very edges.
    if (shell().startup_in_progress || !margins.recorded)
        return;
    const layout_margins& m = margins;
    if (width() < m.min_width || height() < m.min_height) {
        resize(qMax(width(), m.min_width), qMax(height(), m.min_height));
        return; // the correction brings another resize
    }
    const QWidget* client = centralWidget();
    const int cw = client->width(), ch = client->height();
    // The tab control comes first because everything on its pages depends on its new size. The
    // page size is then computed from the recorded difference, not read from a sheet that may not
    // have been resized yet.
    pagecontrol1->resize(cw - m.page_right, ch - pagecontrol1->y() - m.page_bottom);
    const int sw = pagecontrol1->width() - m.sheet_dw;
    const int sh = pagecontrol1->height() - m.sheet_dh;

    StringGrid1->resize(sw - m.grid_right, sh - m.grid_bottom - StringGrid1->y());

    RichEd->resize(sw - RichEd->x() - m.text_right, sh - RichEd->y() - m.text_bottom);
    // Uses the height RichEd has just been given, so this must follow its resize.
    const int text_buttons_y = RichEd->y() + RichEd->height() + m.text_gap;
    // Save starts at one sixth of the width, print ends at five sixths, and the other two meet at
    // the middle with 6 pixels between them. For sw = 600 these edges are 100, 500, 297 and 303.
    savtxt_button->move(sw / 6, text_buttons_y);
    printtxt_button->move((sw / 6) * 5 - printtxt_button->width(), text_buttons_y);
    table_button->move(sw / 2 - 3 - table_button->width(), text_buttons_y);
    preview_button->move(sw / 2 + 3, text_buttons_y);

    graph_panel->fit(QRect(0, 0, sw, sh));

    Bevel1->resize(cw - m.bevel_right, Bevel1->height());
    // The button goes to the right end first, then the list fills the room up to it. With cw =
    // 800, margin 10 and a button 100 wide, the button lands at 690; a list at 200 with a gap of 6
    // becomes 484 wide.
    nestarc_button->move(cw - m.bevel_right - nestarc_button->width(), nestarc_button->y());
    arcsell_combo->resize(nestarc_button->x() - arcsell_combo->x() - m.kind_gap, arcsell_combo->height());

    // One width serves all three panels, which keeps their right edges level as long as they share
    // the left position of groupbox_syom.
    const int panel_width = sw - m.panel_right - groupbox_syom->x();
    for (QGroupBox* panel : {GroupBox_direct, groupbox_syom, s5net_box})
        panel->resize(panel_width, panel->height());
    syom_ListBox->resize(panel_width - m.list_right - syom_ListBox->x(), syom_ListBox->height());
    // The reports are text that the boxes scroll: a resize needs no rebuild of the views.
    QLineEdit* fields[] = {sernum_485_edit, netnum_485_edit, descr_485_edit};
    for (int i = 0; i < 3; ++i)
        fields[i]->resize(panel_width - fields[i]->x() - m.f485_right[i], fields[i]->height());
    // The room for the file name depends on the window width, so the caption is shortened anew
    // after each relayout.
    update_caption();
}

// --- language --------------------------------------------------------------------

void Tmainform::mark_language_item() {
    (langid() == lang_english ? englang_item : ruslang_item)->setChecked(true);
}

void Tmainform::ruslang_itemClick() {
    ruslang_item->setChecked(true);
    // The language id is set before apply_language, because texts are looked up in the language
    // current at that moment.
    set_langid(lang_russian);
    apply_language();
}

void Tmainform::englang_itemClick() {
    englang_item->setChecked(true);
    set_langid(lang_english);
    apply_language();
}

void Tmainform::refresh_texts() {
    shell().application_title = qtext(101);
    Openarc1_dlg->setWindowTitle(qtext(103));
    const QString archive_filter = qtext(102) + QStringLiteral(" (*.ss5)|*.ss5");
    Openarc1_dlg->setNameFilters(dialog_filters(archive_filter));
    savearc_dlg->setWindowTitle(qtext(104));
    // The order of the filters is a contract with saveas_command: 1 is the archive, 2 is .xls and
    // 3 is .xlsx. The stored file type counts by it too.
    savearc_dlg->setNameFilters(
        dialog_filters(archive_filter + QStringLiteral("|") + qtext(148) + QStringLiteral(" (*.xls)|*.xls|") +
                       qtext(1790) + QStringLiteral("|*.xlsx")));
    savtxt_dialog->setWindowTitle(qtext(120));
    savtxt_dialog->setNameFilters(dialog_filters(qtext(121)));
    Savgr_dialog->setWindowTitle(qtext(178));
    Savgr_dialog->setNameFilters(dialog_filters(qtext(179)));
    // TODO(display parameters, abnormal situations): their template-open (169, 170)
    // and text-save (120, 121) dialogs are set here once those windows have them.

    // First letters are the mnemonics: distinct within each menu in both languages.
    file_item->setTitle(menu_text(qtext(105)));
    open_item->setText(menu_text(qtext(106)));
    saveas_item->setText(menu_text(qtext(107)));
    history_item->setText(menu_text(qtext(1820)));
    params_item->setText(menu_text(qtext(190)));
    exit_item->setText(menu_text(qtext(108)));
    help_item->setTitle(menu_text(qtext(109)));
    about_item->setText(menu_text(qtext(110)));
    sod_item->setText(menu_text(qtext(111)));

    loadp->refresh_texts();
    radio_connecttype->set_items({qtext(155), qtext(160), qtext(161)});
    if (device_choice)
        device_choice->device_identity_show();
    update_caption();
    {
        // Renaming the current item changes the shown text, so without the blocker
        // arcsell_comboChange could run halfway through the renaming.
        const QSignalBlocker quiet(arcsell_combo);
        for (int i = 0; i < 3; ++i)
            arcsell_combo->setItemText(i, qtext(630 + i));
        arcsell_combo->setCurrentIndex(int(doc_.kind()));
    }
    // The reports, the parameters (medium, serial) and the status line in the new language.
    doc_.set_language(langid() == lang_english ? language::english : language::russian);
    // Follows the document's own language switch, so that the page is filled from texts already in
    // the new language.
    if (parameters)
        parameters->show_document();
    update_status_line();
    for (tradio_group* units : {m3tonn_sut_radio, m3tonn_hour_radio, m3tonn_min_radio})
        units->set_items({qtext(186), qtext(187)});
}

// --- recent files --------------------------------------------------------------

void Tmainform::load_recent_files() {
    recent = std::make_unique<recent_files>(recent_file_location().toStdString());
    try {
        // A list that cannot be read is reported and start-up goes on; the menu is then built from
        // whatever entries the object holds.
        recent->load();
    } catch (const std::exception& e) {
        show_box(QString::fromStdString(e.what()), QStringLiteral("Error"), box_kind::error);
    }
    refresh_recent_menu();
}

void Tmainform::refresh_recent_menu() {
    const size_t filled = recent->filled();
    // The separator is made when the first entry appears and is kept from then on; later calls
    // just show or hide it.
    if (filled > 0 && !recent_separator) {
        recent_separator = new QAction(this);
        recent_separator->setSeparator(true);
        recent_separator->setObjectName(QStringLiteral("recent_separator"));
        file_item->insertAction(delemiter1, recent_separator);
    }
    for (size_t n = 0; n < filled; ++n) {
        // Items are made on demand and reused. As n grows by one from 0, a new item lands at index
        // n, so item and list entry keep the same index.
        if (n == recent_items.size()) {
            auto* item = new QAction(this);
            item->setObjectName(QStringLiteral("recent_item%1").arg(n + 1));
            file_item->insertAction(delemiter1, item);
            // The lambda holds the position and not the path, so a reused item opens whatever file
            // stands at that place when it is chosen.
            connect(item, &QAction::triggered, this, [this, n] {
                open_archive_file(QString::fromStdString(recent->entries()[n]));
            });
            recent_items.push_back(item);
        }
        recent_items[n]->setText(QString::fromStdString(recent_item_caption(n + 1, recent->entries()[n])));
        recent_items[n]->setVisible(true);
    }
    // Items of files taken off the list are hidden, not removed.
    for (size_t n = filled; n < recent_items.size(); ++n)
        recent_items[n]->setVisible(false);
    if (recent_separator)
        recent_separator->setVisible(filled > 0);
}

void Tmainform::add_recent_file(const QString& path) {
    // The menu is rebuilt when add reports true; otherwise it stays as it is.
    if (recent->add(path.toStdString()))
        refresh_recent_menu();
}

void Tmainform::save_recent_files() {
    // There is no list until load_recent_files has run, and a close before that must not write
    // one.
    if (!recent)
        return;
    // Caught here because FormClose calls this: a list that cannot be written must not keep the
    // settings from being stored after it.
    try {
        recent->save();
    } catch (const std::exception& e) {
        show_box(QString::fromStdString(e.what()), QStringLiteral("Error"), box_kind::error);
    }
}

// --- small handlers ------------------------------------------------------------

void Tmainform::params_itemClick() {
    if (app_windows().par_envir_form)
        app_windows().par_envir_form->show_environment_window(0);
}

void Tmainform::sod_itemClick() { show_help(help_file, 99); }

void Tmainform::about_itemClick() {
    if (app_windows().AboutBox)
        app_windows().AboutBox->exec();
}

void Tmainform::pagecontrol1Change(int) { tab_check(); }

void Tmainform::radio_connecttypeClick() { loadp->radio_connecttypeClick(); }

void Tmainform::port_comboChange() { loadp->port_comboChange(); }

void Tmainform::speed_comboChange() { loadp->speed_comboChange(); }

void Tmainform::Timer1Timer() {
    // Both pages are used unchecked, so they must exist before the timer's first tick.
    loadp->timer_tick();
    tunep->timer_tick();
    views_timer_step();
}

void Tmainform::views_timer_step() {
    const bool present = doc_.arc_present();
    nestarc_button->setEnabled(present);
    // The button's enabled state doubles as the memory of the last presence seen, so the signal is
    // emitted on a change and not at every tick.
    if (parotobr_button->isEnabled() != present) {
        parotobr_button->setEnabled(present);
        emit archive_presence(present);
    }
}

// Keeps the keyboard focus out of the watched fields: memsize_edit passes it to the tab bar, the
// others to the parotobr button while that is enabled. descr_prib_edit is the exception and keeps
// it, so it can be typed in.
bool Tmainform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == memsize_edit) {
            if (pagecontrol1->isTabEnabled(pagecontrol1->indexOf(nastr_sheet)))
                pagecontrol1->tabBar()->setFocus();
        } else if (watched != descr_prib_edit && parotobr_button->isEnabled()) {
            parotobr_button->setFocus();
        }
    } else if (event->type() == QEvent::KeyPress && watched == descr_prib_edit) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            parotobr_button->setFocus();
            // The key is consumed here, so the field does not process Return as well.
            return true;
        }
    }
    // A redirected FocusIn still comes through here, so the field gets its normal focus handling
    // too.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace tavlar
