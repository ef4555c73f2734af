/*
 * Lets the user choose the report type, the reporting period and the report template, and passes
 * the choices to the archive document. Edits go through control_changed, which stores the controls
 * in the document and enables an Apply button; apply_click then asks the document to apply the
 * period. In the other direction, document notifications refill the widgets. The flag showing_
 * marks such refills, so that the signals they cause are not taken for user edits. The window can
 * also shrink to a single check box, and it remembers whether the user closed it.
 */
#include "param_form.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "base/viewer_settings.h"
#include "ui/common/vistodta.h"
#include "date_time.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QUrl>

namespace tavlar {
namespace {

// Seconds are dropped, since the time fields show hours and minutes only: 13:45:30 becomes 13:45.
QDateTime to_qdatetime(double t) {
    const date_parts p = decode_date_time(t);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute));
}

// The counterpart of to_qdatetime, with seconds set to zero. A moment that had seconds comes back
// from the controls as the start of its minute.
double from_qdate_time(const QDate& d, const QTime& t) {
    return safe_date(d.year(), d.month(), d.day()) + safe_time(t.hour(), t.minute(), 0);
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, int w) {
    return place<QPushButton>(parent, name, x, y, w, 25);
}

QLabel* label(QWidget* parent, const char* name, int x, int y) {
    auto* l = place<QLabel>(parent, name, x, y, -1, -1);
    return l;
}

// The range has to come before the value, because a spin box clamps its value to the range in
// force. With Qt's default of 0 to 99, a year of 2008 set first would end up as 99.
QSpinBox* spin(QWidget* parent, const char* name, int x, int y, int w, int lo, int hi, int value) {
    auto* s = place<QSpinBox>(parent, name, x, y, w, 22);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

// The order matters: the widgets must exist before the observer and the show functions touch them.
// show_controls runs before set_report_type, because the latter reads the controls back into the
// document and would otherwise overwrite its period with the widgets' starting values.
Tparam_form::Tparam_form(archive_document& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("param_form"));
    // A tool window of the main window (its parent): above the main window only,
    // never above a modal box or another program.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(false);
    build();
    register_texts();
    // Taken after build() has set the size; min_win_boxClick returns to this height when the
    // window is expanded again.
    full_height_ = height();
    observer_ = doc_.add_observer([this](document_change change) {
        if (change == document_change::period_choices) {
            show_controls();
        } else if (change == document_change::report_type) {
            // Setting the combo may run its change callback, which would call set_report_type and
            // so go back to the document that is just notifying.
            showing_ = true;
            report_type_binding->set_value(int(doc_.type()));
            showing_ = false;
            show_groups();
        } else if (change == document_change::template_file) {
            show_template_path();
        }
    });
    show_controls();
    show_template_path();
    set_report_type(0);
}

// The observer captures this window, so it has to be gone before the window is; the document must
// outlive the form.
Tparam_form::~Tparam_form() { doc_.remove_observer(observer_); }

void Tparam_form::build() {
    setFixedWidth(352);
    main_group = place<QGroupBox>(this, "main_group", 8, 8, 336, 340);

    min_win_box = place<QCheckBox>(main_group, "min_win_box", 10, 20, 316, 20);
    connect(min_win_box, &QCheckBox::clicked, this, [this] { min_win_boxClick(); });

    templ_group = place<QGroupBox>(main_group, "templ_group", 8, 44, 320, 80);
    report_templ_edit = place<QLineEdit>(templ_group, "report_templ_edit", 8, 20, 304, 22);
    report_templ_edit->setReadOnly(true);
    report_templ_but1 = button(templ_group, "report_templ_but1", 8, 48, 96);
    report_templ_std_but = button(templ_group, "report_templ_std_but", 112, 48, 96);
    report_templ_ed_but = button(templ_group, "report_templ_ed_but", 216, 48, 96);
    templ_dialog = new QFileDialog(this);
    templ_dialog->setObjectName(QStringLiteral("templ_dialog"));
    templ_dialog->setOption(QFileDialog::DontUseNativeDialog);
    templ_dialog->setFileMode(QFileDialog::ExistingFile);
    connect(report_templ_but1, &QPushButton::clicked, this, &Tparam_form::report_templ_but1Click);
    connect(report_templ_std_but, &QPushButton::clicked, this, &Tparam_form::report_templ_std_butClick);
    connect(report_templ_ed_but, &QPushButton::clicked, this, &Tparam_form::report_templ_ed_butClick);

    report_type_group = place<QGroupBox>(main_group, "report_type_group", 8, 130, 320, 52);
    report_type_combo = place<tenumcombo>(report_type_group, "report_type_combo", 8, 20, 304, 22);
    report_type_binding = bind_enum_list(report_type_combo, {639, 640, 641}, 0, nullptr);
    report_type_combo->set_change_callback(
        [this](void*) {
            // Only a choice by the user goes on to set_report_type; values set by the code are
            // made under showing_.
            if (!showing_)
                set_report_type(report_type_binding->get_value());
        },
        nullptr);

    // The three period groups lie on the same place; one is visible.
    const int gy = 188;
    arc_timed_sel_gr = place<QGroupBox>(main_group, "arc_timed_sel_gr", 8, gy, 320, 144);
    startdiap_label = label(arc_timed_sel_gr, "startdiap_label", 8, 20);
    startdiap_DatePicker = place<QDateEdit>(arc_timed_sel_gr, "startdiap_DatePicker", 8, 38, 210, 22);
    startdiap_time = place<QTimeEdit>(arc_timed_sel_gr, "startdiap_time", 226, 38, 86, 22);
    enddiap_label = label(arc_timed_sel_gr, "enddiap_label", 8, 66);
    enddiap_DatePicker = place<QDateEdit>(arc_timed_sel_gr, "enddiap_DatePicker", 8, 84, 210, 22);
    enddiap_time = place<QTimeEdit>(arc_timed_sel_gr, "enddiap_time", 226, 84, 86, 22);
    timediap_apply = button(arc_timed_sel_gr, "timediap_apply", 112, 112, 96);
    timediap_apply->setEnabled(false);
    for (QDateEdit* d : {startdiap_DatePicker, enddiap_DatePicker}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
        // Any edit in this group concerns its own Apply button, as in the time fields below.
        connect(d, &QDateEdit::dateChanged, this, [this] { control_changed(timediap_apply); });
    }
    for (QTimeEdit* t : {startdiap_time, enddiap_time}) {
        t->setDisplayFormat(QStringLiteral("H:mm"));
        connect(t, &QTimeEdit::timeChanged, this, [this] { control_changed(timediap_apply); });
    }

    arc_month_sel_gr = place<QGroupBox>(main_group, "arc_month_sel_gr", 8, gy, 320, 144);
    monthsel_month_label = label(arc_month_sel_gr, "monthsel_month_label", 8, 24);
    monthsel_month_edit = spin(arc_month_sel_gr, "monthsel_month_edit", 8, 42, 96, 1, 12, 1);
    monthsel_year_label = label(arc_month_sel_gr, "monthsel_year_label", 112, 24);
    monthsel_year_edit = spin(arc_month_sel_gr, "monthsel_year_edit", 112, 42, 96, 1, 9999, 2008);
    timediap_apply_monthsel = button(arc_month_sel_gr, "timediap_apply_monthsel", 112, 112, 96);
    for (QSpinBox* s : {monthsel_month_edit, monthsel_year_edit})
        connect(s, &QSpinBox::valueChanged, this, [this] { control_changed(timediap_apply_monthsel); });

    arc_day_sel_gr = place<QGroupBox>(main_group, "arc_day_sel_gr", 8, gy, 320, 144);
    daysel_day_label = label(arc_day_sel_gr, "daysel_day_label", 8, 24);
    daysel_day_edit = spin(arc_day_sel_gr, "daysel_day_edit", 8, 42, 96, 1, 31, 1);
    daysel_month_label = label(arc_day_sel_gr, "daysel_month_label", 112, 24);
    daysel_month_edit = spin(arc_day_sel_gr, "daysel_month_edit", 112, 42, 96, 1, 12, 1);
    daysel_year_label = label(arc_day_sel_gr, "daysel_year_label", 216, 24);
    daysel_year_edit = spin(arc_day_sel_gr, "daysel_year_edit", 216, 42, 96, 1, 9999, 2008);
    timediap_apply_daysel = button(arc_day_sel_gr, "timediap_apply_daysel", 112, 112, 96);
    // These go through day_group_changed and not straight to control_changed, because a new month
    // or year can also move the upper limit of the day.
    for (QSpinBox* s : {daysel_day_edit, daysel_month_edit, daysel_year_edit})
        connect(s, &QSpinBox::valueChanged, this, [this] { day_group_changed(); });

    for (QPushButton* apply : {timediap_apply, timediap_apply_monthsel, timediap_apply_daysel})
        connect(apply, &QPushButton::clicked, this, &Tparam_form::apply_click);
    // Keyboard order: top to bottom, then left to right within a row.
    QWidget* order[] = {min_win_box,         report_templ_but1,  report_templ_std_but, report_templ_ed_but,
                        report_type_combo,   startdiap_DatePicker, startdiap_time,     enddiap_DatePicker,
                        enddiap_time,        timediap_apply,     monthsel_month_edit,  monthsel_year_edit,
                        timediap_apply_monthsel, daysel_day_edit, daysel_month_edit,   daysel_year_edit,
                        timediap_apply_daysel};
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The group is 336 by 340 at 8, 8, so this size leaves a margin of 8 on the right and at the
    // bottom as well.
    resize(352, 356);
}

void Tparam_form::register_texts() {
    setWindowTitle(qtext(644));
    register_caption(this, 644);
    register_caption(main_group, 644);
    register_caption(templ_group, 142);
    register_caption(report_templ_but1, 188);
    register_caption(report_templ_std_but, 643);
    register_caption(report_templ_ed_but, 189);
    register_caption(report_type_group, 143);
    register_caption(min_win_box, 182);
    register_caption(arc_timed_sel_gr, 150);
    register_caption(startdiap_label, 152);
    register_caption(enddiap_label, 153);
    register_caption(arc_month_sel_gr, 162);
    register_caption(arc_day_sel_gr, 163);
    for (QPushButton* apply : {timediap_apply, timediap_apply_monthsel, timediap_apply_daysel})
        register_caption(apply, 167);
    register_caption(monthsel_month_label, 168);
    register_caption(daysel_month_label, 168);
    register_caption(monthsel_year_label, 180);
    register_caption(daysel_year_label, 180);
    register_caption(daysel_day_label, 181);
    // Holds the texts that are not plain captions and depend on the interface language.
    register_window_refresh(this, [this] {
        templ_dialog->setWindowTitle(qtext(169));
        templ_dialog->setNameFilters(
            dialog_filters(qtext(170) + QStringLiteral(" (*.s5t;*.txt)|*.s5t;*.txt|*.*|*.*")));
        // The long date in the interface language (month and day names included).
        const QLocale locale(langid() == lang_english ? QLocale::English : QLocale::Russian);
        // The format string is taken from the same locale that the field gets, so the order of the
        // parts and the month names agree.
        for (QDateEdit* d : {startdiap_DatePicker, enddiap_DatePicker}) {
            d->setLocale(locale);
            d->setDisplayFormat(locale.dateFormat(QLocale::LongFormat));
        }
        // With no template loaded the field shows a translated text, so it has to be set again
        // here.
        show_template_path();
    });
}

// Reads the combo and not the document; set_report_type gives the new type to both.
int Tparam_form::report_type() const { return report_type_binding->get_value(); }

// A missing setting leaves the current type alone, and an equal one is skipped so that the
// controls and the document are not set again for nothing.
void Tparam_form::apply_settings(const viewer_settings& s) {
    if (s.report_type_default && report_type() != *s.report_type_default)
        set_report_type(*s.report_type_default);
}

// The single way to change the type from this window. The combo is set under showing_, so its
// callback does not call back in here. The controls are handed over before the type, so the
// document has the current entries when it learns of the change.
void Tparam_form::set_report_type(int type) {
    showing_ = true;
    report_type_binding->set_value(type);
    showing_ = false;
    read_controls();
    // The bounds keep the conversion to the enum within its three values: -1 becomes 0 and 5
    // becomes 2.
    doc_.set_report_type(tavlar::report_type(qBound(0, type, 2)));
    show_groups();
    for (QPushButton* apply : {timediap_apply, timediap_apply_monthsel, timediap_apply_daysel})
        apply->setEnabled(false);
}

// Follows the document's type and not the combo's. The three tests exclude each other, so no two
// groups show at once.
void Tparam_form::show_groups() {
    const int type = int(doc_.type());
    arc_timed_sel_gr->setVisible(type == 0);
    arc_month_sel_gr->setVisible(type == 1);
    arc_day_sel_gr->setVisible(type == 2);
}

void Tparam_form::show_controls() {
    const period_controls& c = doc_.controls();
    // Each setter below can emit a change signal. Without the flag, the first one would store the
    // new start date together with the old end date, and the document would receive a mixture.
    showing_ = true;
    const QDateTime start = to_qdatetime(c.free_start), end = to_qdatetime(c.free_end);
    startdiap_DatePicker->setDate(start.date());
    startdiap_time->setTime(start.time());
    enddiap_DatePicker->setDate(end.date());
    enddiap_time->setTime(end.time());
    monthsel_month_edit->setValue(c.month);
    monthsel_year_edit->setValue(c.month_year);
    // Year and month go before the day, because the day's maximum follows them even during a
    // refill. Going from 28 February to 31 March, the month first raises the maximum to 31; a day
    // set earlier would be cut to 28.
    daysel_year_edit->setValue(c.day_year);
    daysel_month_edit->setValue(c.day_month);
    daysel_day_edit->setValue(c.day);
    showing_ = false;
    // A new archive's period is applied by the build itself.
    for (QPushButton* apply : {timediap_apply, timediap_apply_monthsel, timediap_apply_daysel})
        apply->setEnabled(false);
}

// Reads all three groups, including the hidden ones, so entries made for one report type are kept
// while another is on view.
void Tparam_form::read_controls() {
    period_controls c;
    c.free_start = from_qdate_time(startdiap_DatePicker->date(), startdiap_time->time());
    c.free_end = from_qdate_time(enddiap_DatePicker->date(), enddiap_time->time());
    c.month = monthsel_month_edit->value();
    c.month_year = monthsel_year_edit->value();
    c.day = daysel_day_edit->value();
    c.day_month = daysel_month_edit->value();
    c.day_year = daysel_year_edit->value();
    doc_.set_controls(c);
}

// Stores the edit at once but does not apply it; that waits for the button.
void Tparam_form::control_changed(QPushButton* apply) {
    if (showing_)
        return;
    read_controls();
    // Comes after read_controls, since a period_choices notification would run show_controls,
    // which switches the buttons off.
    apply->setEnabled(true);
}

// Runs for edits and for refills alike, so the limit is right in both cases; control_changed at
// the end ignores the refills.
void Tparam_form::day_group_changed() {
    // The day never goes past the end of the chosen month.
    const int days = gregorian_days_in_month(daysel_year_edit->value(), daysel_month_edit->value());
    // The old value is put back rather than false, because show_controls may be in the middle of a
    // refill and still needs the flag set.
    const bool was_showing = showing_;
    showing_ = true;
    // Lowering the maximum can change the day and so enter this method again. From 31 January to
    // February 2023 the day drops to 28; the inner call stores nothing, and the outer one then
    // stores the corrected date once.
    daysel_day_edit->setMaximum(days);
    showing_ = was_showing;
    control_changed(timediap_apply_daysel);
}

// The document gets the controls as they stand before it applies the period. The button to switch
// off is chosen by type, matching the group on view: 1 is the month, 2 the day, and otherwise the
// free period.
void Tparam_form::apply_click() {
    read_controls();
    QPushButton* apply = int(doc_.type()) == 1 ? timediap_apply_monthsel
                         : int(doc_.type()) == 2 ? timediap_apply_daysel
                                                 : timediap_apply;
    apply->setEnabled(false);
    doc_.apply_period();
}

// Disabling the group box disables all the controls in it; the month and day groups are not
// affected.
void Tparam_form::set_free_period_enabled(bool enabled) { arc_timed_sel_gr->setEnabled(enabled); }

// Brings the window back in full, whatever state it was in: closed, reduced to the check box or
// minimized. Clearing closed_by_user_ lets offer_after_load open it again later.
void Tparam_form::show_normal() {
    closed_by_user_ = false;
    min_win_box->setChecked(false);
    // setChecked does not emit clicked, so the height has to be restored by a direct call.
    min_win_boxClick();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

// Respects a window the user has closed. The flag travels through the settings, so the choice can
// also come from an earlier session.
void Tparam_form::offer_after_load() {
    if (!closed_by_user_)
        show_normal();
}

void Tparam_form::closeEvent(QCloseEvent* event) {
    // Only the user closes the window this way; a missing archive merely hides it.
    closed_by_user_ = true;
    QDialog::closeEvent(event);
}

// Settings that are absent leave the geometry and the flag as they are. The geometry is binary
// data, kept as Base64 so that it fits into a text setting.
void Tparam_form::apply_window_settings(const viewer_settings& s) {
    if (s.params_geometry)
        restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*s.params_geometry)));
    if (s.params_closed)
        closed_by_user_ = *s.params_closed;
}

// Writes the same two settings that apply_window_settings reads, in the same encoding.
void Tparam_form::collect_window_settings(viewer_settings& s) const {
    s.params_geometry = saveGeometry().toBase64().toStdString();
    s.params_closed = closed_by_user_;
}

// The reduced height is 8 + 20 + 20 + 2 = 50, against 356 for the full window. The height is fixed
// in both states, so the user cannot drag it.
void Tparam_form::min_win_boxClick() {
    // Reduced, only the check box itself stays visible.
    const int reduced = main_group->y() + min_win_box->y() + min_win_box->height() + 2;
    setFixedHeight(min_win_box->isChecked() ? reduced : full_height_);
}

// The dialog opens in this folder even when it holds no std.s5t. A missing file is passed over
// without a message, while one that fails to load is reported.
void Tparam_form::load_default_template(const QString& template_folder) {
    templ_dialog->setDirectory(template_folder);
    const QString std_file = QDir(template_folder).filePath(QStringLiteral("std.s5t"));
    if (QFileInfo(std_file).isFile())
        show_template_error(doc_.load_template(std_file.toStdString()), std_file);
}

// An empty path means that no template file is in use, and a text says so in place of the path.
void Tparam_form::show_template_path() {
    const std::string& path = doc_.template_path();
    report_templ_edit->setText(path.empty() ? qtext(642) : QString::fromStdString(path));
}

// Takes the result of a load directly and shows nothing on success. A file that cannot be opened
// is reported with its path and the detail from the load; the other errors get a text from the
// document's own table.
void Tparam_form::show_template_error(const template_load_result& r, const QString& path) {
    if (r.error == template_load_error::cannot_open) {
        show_box(path + QStringLiteral("\n") + QString::fromStdString(r.detail), QStringLiteral("Error"),
                 box_kind::error);
    } else if (r.error != template_load_error::none) {
        show_box(QString::fromStdString(doc_.texts().text(template_error_text(r.error))), QStringLiteral("Error"),
                 box_kind::error);
    }
}

// Cancelling changes nothing. The path field is not set here: it follows the document's
// template_file notification.
void Tparam_form::report_templ_but1Click() {
    if (templ_dialog->exec() != QDialog::Accepted || templ_dialog->selectedFiles().isEmpty())
        return;
    const QString path = templ_dialog->selectedFiles().first();
    show_template_error(doc_.load_template(path.toStdString()), path);
}

void Tparam_form::report_templ_std_butClick() { doc_.use_standard_template(); }

// With no template file loaded there is nothing to open, so a message is shown instead.
void Tparam_form::report_templ_ed_butClick() {
    if (doc_.template_path().empty()) {
        show_box(qtext(337), QString(), box_kind::error);
        return;
    }
    // The desktop's text editor, through the desktop services; no command line is built.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(doc_.template_path())));
}

// Escape and F1 end here and do not reach QDialog; F1 becomes a signal, so the help itself is left
// to whoever is connected. Other keys keep their usual effect.
void Tparam_form::keyPressEvent(QKeyEvent* event) {
    // Escape would close the window as a dialog; it is a tool window that stays.
    if (event->key() == Qt::Key_Escape)
        return;
    if (event->key() == Qt::Key_F1) {
        emit help_wanted();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavlar
