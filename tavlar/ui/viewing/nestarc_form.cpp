/*
 * Shows the document's report on abnormal situations and lets the user filter, save, print and
 * preview it. A click on a check box or a new choice in the combo sends all the choices to the
 * document as one ns_options value; the window builds no report itself. Notifications from the
 * document run show_report, which copies the finished grid and text lines into the widgets.
 * Saving, printing and preview all start from RichEd, so they work on the text on view. The
 * constructor measures the distances between the widgets, and the two resize handlers keep them.
 */
#include "nestarc_form.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"
#include "ui/common/vistodta.h"
#include "text_output.h"
#include "view_pages.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QPrintDialog>
#include <QTableWidget>
#include <QPlainTextEdit>

namespace tavlar {

Tnestarc_form::Tnestarc_form(archive_document& doc, QPrintDialog* print_dialog, QWidget* parent)
    : QDialog(parent), save_folder_(shell().archive_folder), doc_(doc), print_dialog_(print_dialog) {
    setObjectName(QStringLiteral("nestarc_form"));
    setModal(true);
    // The window is still hidden here, so Qt holds the resize event back until it is shown. By
    // then the widgets that resizeEvent uses exist.
    resize(640, 480);
    shownests_label = place<QLabel>(this, "shownests_label", 8, 8, 400, 18);
    struct box_row {
        QCheckBox** box;
        const char* name;
        int x, y, id;
    } boxes[] = {
        {&ns_vikl_box, "ns_vikl_box", 8, 30, 652},       {&ns_vkl_box, "ns_vkl_box", 8, 52, 653},
        {&ns_datoff_box, "ns_datoff_box", 8, 74, 654},   {&ns_daton_box, "ns_daton_box", 8, 96, 655},
        {&ns_settime_box, "ns_settime_box", 8, 118, 656},
    };
    // Each row holds the address of a member pointer, so the loop can create the box and store it
    // in the form. setChecked does not emit clicked, so checking the boxes here does not reach
    // options_changed.
    for (const box_row& b : boxes) {
        *b.box = place<QCheckBox>(this, b.name, b.x, b.y, 300, 20);
        (*b.box)->setChecked(true);
        register_caption(*b.box, b.id);
        connect(*b.box, &QCheckBox::clicked, this, &Tnestarc_form::options_changed);
    }
    out_ns_time_check = place<QCheckBox>(this, "out_ns_time_check", 320, 30, 312, 20);
    out_ns_time_check->setChecked(true);
    nstime_type_combo = place<tenumcombo>(this, "nstime_type_combo", 320, 54, 312, 22);
    nstime_type_binding = bind_enum_list(nstime_type_combo, {658, 659}, 0, nullptr);
    nstime_type_combo->set_change_callback([this](void*) { options_changed(); }, nullptr);
    // The combo is usable only while the total is switched on. It starts enabled because the box
    // above starts checked.
    connect(out_ns_time_check, &QCheckBox::clicked, this, [this] {
        nstime_type_combo->setEnabled(out_ns_time_check->isChecked());
        options_changed();
    });

    PageControl1 = place<QTabWidget>(this, "PageControl1", 8, 146, 624, 326);
    report_tab = new QWidget;
    report_tab->setObjectName(QStringLiteral("report_tab"));
    PageControl1->addTab(report_tab, qtext(665));
    StringGrid1 = place<QTableWidget>(report_tab, "StringGrid1", 4, 4, 608, 250);
    StringGrid1->hide();
    RichEd = place<QPlainTextEdit>(report_tab, "RichEd", 4, 4, 608, 250);
    RichEd->setReadOnly(true);
    RichEd->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEd->setFont(report_font());
    RichEd2 = place<QPlainTextEdit>(report_tab, "RichEd2", 4, 4, 608, 250);
    RichEd2->hide();
    savtxt_button = place<QPushButton>(report_tab, "savtxt_button", 100, 262, 105, 25);
    printtxt_button = place<QPushButton>(report_tab, "printtxt_button", 400, 262, 105, 25);
    preview_button = place<QPushButton>(report_tab, "preview_button", 260, 262, 105, 25);
    savtxt_dialog = new QFileDialog(this);
    savtxt_dialog->setObjectName(QStringLiteral("savtxt_dialog"));
    savtxt_dialog->setOption(QFileDialog::DontUseNativeDialog);
    savtxt_dialog->setOption(QFileDialog::DontConfirmOverwrite); // overwritten without a question
    savtxt_dialog->setAcceptMode(QFileDialog::AcceptSave);
    savtxt_dialog->setFileMode(QFileDialog::AnyFile);
    connect(savtxt_button, &QPushButton::clicked, this, &Tnestarc_form::savtxt_buttonClick);
    connect(printtxt_button, &QPushButton::clicked, this, &Tnestarc_form::printtxt_buttonClick);
    connect(preview_button, &QPushButton::clicked, this, &Tnestarc_form::preview_buttonClick);

    register_caption(this, 650);
    register_caption(shownests_label, 651);
    register_caption(out_ns_time_check, 657);
    register_caption(savtxt_button, 132);
    register_caption(printtxt_button, 133);
    register_caption(preview_button, 1960);
    register_window_refresh(this, [this] {
        PageControl1->setTabText(0, qtext(665));
        savtxt_dialog->setWindowTitle(qtext(120));
        savtxt_dialog->setNameFilters(dialog_filters(qtext(121)));
    });
    setWindowTitle(qtext(650));

    // Distances to the window and page edges as laid out here; resizing keeps them.
    page_right_ = width() - PageControl1->x() - PageControl1->width();
    // With the sizes set above, both margins come out as 8: 640 - 8 - 624 across and 480 - 146 -
    // 326 down.
    page_bottom_ = height() - PageControl1->y() - PageControl1->height();
    text_right_ = 4;
    button_gap_ = savtxt_button->y() - RichEd->y() - RichEd->height();
    text_bottom_ = 8; // under the buttons
    // The tab widget, not this window, sizes the page, so the page's own resize events are caught
    // to lay out its contents. The gaps have to be measured before that, from the positions given
    // above.
    report_tab->installEventFilter(this);

    // The callback captures this window, so the number it returns is kept for the destructor.
    observer_ = doc_.add_observer([this](document_change change) {
        if (change == document_change::views || change == document_change::ns_views ||
            change == document_change::archive)
            show_report();
    });
}

// Without this the document would go on calling into a destroyed window; the document must
// therefore outlive the form.
Tnestarc_form::~Tnestarc_form() { doc_.remove_observer(observer_); }

// Collects the state of all the controls anew on each change, so the document gets a complete set
// of choices and not a difference.
void Tnestarc_form::options_changed() {
    ns_options o;
    const QCheckBox* filters[] = {ns_vikl_box, ns_vkl_box, ns_datoff_box, ns_daton_box, ns_settime_box};
    o.filter = 0;
    // The place in the array is the bit number: all five boxes give 31, and ns_vikl_box with
    // ns_datoff_box alone give 1 + 4 = 5. Reordering the array changes the meaning of the filter.
    for (int k = 0; k < 5; ++k)
        if (filters[k]->isChecked())
            o.filter = std::uint8_t(o.filter | (1u << k));
    o.with_total = out_ns_time_check->isChecked();
    o.total_kind = nstime_type_binding->get_value() == 1 ? ns_total_kind::power_off : ns_total_kind::abnormal;
    doc_.set_ns_choices(o);
}

void Tnestarc_form::show_report() {
    if (!doc_.arc_present()) {
        // Nothing of an archive that is no longer held stays on view.
        StringGrid1->clear();
        // clear() empties the cells but keeps the table's dimensions, so the rows are removed
        // separately.
        StringGrid1->setRowCount(0);
        RichEd->clear();
        return;
    }
    fill_grid(StringGrid1, doc_.ns().table.grid); // at most 247 events: cheap
    RichEd->setPlainText(report_text(doc_.ns().lines));
}

void Tnestarc_form::savtxt_buttonClick() { save_text_by_dialog(savtxt_dialog, save_folder_, RichEd->toPlainText()); }

namespace {

// Without an archive the heading is empty and the document's report is not touched. The sizes come
// from the same report that fills RichEd.
table_heading ns_heading(const archive_document& doc) {
    if (!doc.arc_present()) return {};
    return framed_table_heading(doc.ns().prepared.header.size(), doc.ns().table.grid.size() + 3);
}

} // namespace

void Tnestarc_form::printtxt_buttonClick() { print_by_dialog(print_dialog_, RichEd, RichEd2, ns_heading(doc_)); }

// Uses the printer of the shared print dialog, so settings made there apply to the preview too.
// The dialog pointer must be valid here.
void Tnestarc_form::preview_buttonClick() {
    preview_text_box(this, print_dialog_->printer(), RichEd, ns_heading(doc_));
}

void Tnestarc_form::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    PageControl1->resize(width() - PageControl1->x() - page_right_, height() - PageControl1->y() - page_bottom_);
}

bool Tnestarc_form::eventFilter(QObject* watched, QEvent* event) {
    if (watched == report_tab && event->type() == QEvent::Resize) {
        // The text keeps its distances to the page edges; the buttons sit at
        // 1/6 and 5/6 of the page's width under it.
        const int sw = report_tab->width(), sh = report_tab->height();
        // The text gets what is left of the page's height: 4 above, 8 of gap, a button of 25 and 8
        // below. A page 300 high gives 255, the buttons start at 267 and end at 292.
        const int text_h = sh - RichEd->y() - button_gap_ - savtxt_button->height() - text_bottom_;
        RichEd->resize(sw - RichEd->x() - text_right_, text_h);
        StringGrid1->setGeometry(RichEd->geometry());
        const int by = RichEd->y() + RichEd->height() + button_gap_;
        // The left button starts at 1/6 and the right one ends at 5/6: on a page 612 wide they lie
        // at 102 and at 510 - 105 = 405, with the preview button centred at 253.
        savtxt_button->move(sw / 6, by);
        printtxt_button->move(sw * 5 / 6 - printtxt_button->width(), by);
        preview_button->move((sw - preview_button->width()) / 2, by);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavlar
