/*
 * Shows one archive as a graph with title, axis labels, hover read-out, zoom, pan, save and print.
 * show_archive takes over the rows and build_graph draws them; x values are day counts less
 * offset_, so times are converted on the way in and out. Zoom, pan and undo meet in
 * apply_free_period, which emits the new period and expects the owner to answer with show_archive
 * during the signal; if no answer comes, the page redraws from the rows it holds. The handlers
 * that need rows return early while has_archive_ is false.
 */
#include "graph_page.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "graph_chart.h"
#include "graph_output.h"
#include "text_report.h"

#include <algorithm>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavlar {
namespace {

// Texts of this page beyond those the other pages share.
constexpr int32_t txt_whole_archive = 1770;
constexpr int32_t txt_more_filters = 1771;
constexpr int32_t txt_whole_archive_hint = 1772;
constexpr int32_t txt_save_failed = 1773;

int32_t unit_text_id(text_id unit) {
    switch (unit) {
    case text_id::unit_m3: return 145;
    case text_id::unit_tons: return 146;
    case text_id::unit_tons_per_hour: return 147;
    default: return 950; // m3 per hour
    }
}

// Takes its length from x, so y must hold at least as many values. The `true` tells QCustomPlot
// that the data are already sorted, so x must ascend; its range searches rely on that order.
void set_points(QCPGraph* graph, const std::vector<double>& x, const std::vector<double>& y) {
    QVector<QCPGraphData> data(qsizetype(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        data[qsizetype(i)] = QCPGraphData(x[i], y[i]);
    graph->data()->set(data, true);
}

// Shows a dialog window-modal without an event loop of its own; `accepted`
// runs once, when the user accepts it. The dialog may be shared with other
// windows, so the connection goes when the dialog closes either way.
template <class Action>
void open_then(QDialog* dialog, QObject* context, Action accepted) {
    // The handle lives on the heap because the slot needs it to disconnect itself, yet it gets its
    // value only after the slot has been created.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(dialog, &QDialog::finished, context, [once, accepted](int result) {
        // Disconnected before the action runs, so opening the same dialog again, even from the
        // action, cannot run this one a second time.
        QObject::disconnect(*once);
        if (result == QDialog::Accepted) accepted();
    });
    dialog->open();
}

} // namespace

graph_page::graph_page(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("graph_page"));
    gr_datatype_radio = new tradio_group(this);
    gr_datatype_radio->setObjectName(QStringLiteral("gr_datatype_radio"));
    gr_datatype_radio->set_columns(2);
    gr_datatype_radio->set_items({qtext(171), qtext(172)});
    gr_datatype_radio->set_item_index(0);
    gr_datatype_radio->setFixedHeight(42);
    Chart1 = new graph_chart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    savgr_button = new QPushButton(this);
    savgr_button->setObjectName(QStringLiteral("savgr_button"));
    gr_pos_edit = new QLineEdit(this);
    gr_pos_edit->setObjectName(QStringLiteral("gr_pos_edit"));
    gr_pos_edit->setReadOnly(true);
    printgr_button = new QPushButton(this);
    printgr_button->setObjectName(QStringLiteral("printgr_button"));
    preview_button = new QPushButton(this);
    preview_button->setObjectName(QStringLiteral("preview_button"));
    for (QPushButton* b : {savgr_button, printgr_button, preview_button})
        b->setFixedSize(105, 25);
    undozoom_button = new QPushButton(this);
    undozoom_button->setObjectName(QStringLiteral("undozoom_button"));
    // A click leaves the keyboard focus where it was.
    undozoom_button->setFocusPolicy(Qt::NoFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 2, 8, 6);
    column->setSpacing(5);
    column->addWidget(gr_datatype_radio);
    column->addWidget(Chart1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(savgr_button);
    buttons->addWidget(gr_pos_edit, 1);
    buttons->addWidget(undozoom_button);
    buttons->addWidget(preview_button);
    buttons->addWidget(printgr_button);
    column->addLayout(buttons);

    // The chart: white, no legend, no top axis; a red line of width 2 and a thin
    // black one for gaps along the zero line.
    Chart1->setBackground(Qt::white);
    title_ = new QCPTextElement(Chart1, QString(), QFont(font().family(), font().pointSize() + 1));
    // A new row above the axis rectangle moves that down and leaves cell 0, 0 free for the title.
    Chart1->plotLayout()->insertRow(0);
    Chart1->plotLayout()->addElement(0, 0, title_);
    time_ticker_.reset(new time_axis_ticker);
    value_ticker_.reset(new value_axis_ticker);
    Chart1->xAxis->setTicker(time_ticker_);
    Chart1->yAxis->setTicker(value_ticker_);
    Chart1->xAxis->setRange(0, 1);
    Chart1->yAxis->setRange(0, 1);
    series_ = Chart1->addGraph();
    series_->setName(QStringLiteral("Series1"));
    series_->setPen(QPen(Qt::red, 2));
    series_->setAdaptiveSampling(true);
    zero_gaps_ = Chart1->addGraph();
    zero_gaps_->setPen(QPen(Qt::black, 1));
    // "0 m3/hour" sits centred on the bottom edge, the first time label starts
    // under the left edge: the time labels go down by half a line so they never meet.
    Chart1->xAxis->setTickLabelPadding(QFontMetrics(Chart1->yAxis->tickLabelFont()).height() / 2 + 5);

    // The hover read-out has a buffered layer of its own: a mouse move repaints
    // the line and the label, not the series.
    Chart1->addLayer(QStringLiteral("hover"), Chart1->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    hover_layer_ = Chart1->layer(QStringLiteral("hover"));
    hover_layer_->setMode(QCPLayer::lmBuffered);
    hover_line = new QCPItemStraightLine(Chart1);
    hover_line->setLayer(hover_layer_);
    hover_line->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    hover_label = new QCPItemText(Chart1);
    hover_label->setLayer(hover_layer_);
    hover_label->setPen(QPen(Qt::gray));
    hover_label->setBrush(QColor(255, 255, 255, 230));
    hover_label->setPadding(QMargins(4, 2, 4, 2));
    for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(hover_line), static_cast<QCPAbstractItem*>(hover_label)}) {
        item->setSelectable(false);
        item->setVisible(false);
    }

    // The label limit follows the chart's width and is set before each replot, ahead of the tick
    // calculation. With a chart 800 wide and a sample label 66 wide it is (800 - 80) / (66 + 24) =
    // 8; a narrow chart still gets 2.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this] {
        const int label = QFontMetrics(Chart1->xAxis->tickLabelFont()).horizontalAdvance(QStringLiteral("00.00,00:00"));
        time_ticker_->set_max_labels(std::max(2, (Chart1->width() - 80) / (label + 24)));
    });
    // The gap line is judged after the layout, when the axis rectangle has its final size and
    // coordToPixel gives the position that will be drawn.
    connect(Chart1, &QCustomPlot::afterLayout, this, &graph_page::show_zero_gaps);
    // The chart has already changed its axis by now; zoom_to turns that window into a free period.
    connect(Chart1, &graph_chart::zoomed, this, [this] {
        zoom_to({Chart1->xAxis->range().lower, Chart1->xAxis->range().upper});
    });
    connect(Chart1, &graph_chart::pan_started, this, &graph_page::pan_started);
    connect(Chart1, &graph_chart::pan_moved, this, &graph_page::pan_moved);
    connect(Chart1, &graph_chart::hovered, this, [this](int x) { read_out(Chart1->xAxis->pixelToCoord(x)); });
    connect(Chart1, &graph_chart::left, this, [this] {
        hide_hover();
        // Only the hover layer is repainted. Hiding the items alone would leave the old line and
        // label on the screen.
        hover_layer_->replot();
    });
    connect(gr_datatype_radio, &tradio_group::clicked, this, [this](int) { data_type_clicked(); });
    connect(savgr_button, &QPushButton::clicked, this, &graph_page::save_clicked);
    connect(printgr_button, &QPushButton::clicked, this, &graph_page::print_clicked);
    connect(preview_button, &QPushButton::clicked, this, &graph_page::preview_clicked);
    connect(undozoom_button, &QPushButton::clicked, this, &graph_page::undo_zoom);
    auto* backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), this);
    backspace->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backspace, &QShortcut::activated, this, &graph_page::undo_zoom);

    register_caption(savgr_button, 132);
    register_caption(printgr_button, 133);
    register_caption(preview_button, 1960);
    register_caption(gr_datatype_radio, 173);
    register_caption(undozoom_button, txt_whole_archive);
    register_hint(savgr_button, 136);
    register_hint(printgr_button, 137);
    register_hint(undozoom_button, txt_whole_archive_hint);
    register_window_refresh(this, [this] {
        forget_read_out(); // its unit is a text of the old language
        set_graph_texts();
        undozoom_button->adjustSize();
            Chart1->replot();
    });
    for (auto [control, id] : {std::pair<QWidget*, int32_t>{savgr_button, 132}, {printgr_button, 133},
                               {gr_datatype_radio, 173}, {undozoom_button, txt_whole_archive}})
        set_caption(control, qtext(id));
}

graph_page::~graph_page() = default;

// Item 0 is consumption and item 1 the total; an unselected group counts as consumption.
graph_data graph_page::data_type() const {
    return gr_datatype_radio->item_index() == 1 ? graph_data::total : graph_data::consumption;
}

QString graph_page::unit_text() const { return qtext(unit_text_id(graph_unit(data_type(), input_.mass_units))); }

void graph_page::show_archive(graph_input input, bool keep_vertical_range) {
    // The read-out names a value of the old kind and unit: gone with them.
    if (!has_archive_ || input.kind != input_.kind || input.mass_units != input_.mass_units) forget_read_out();
    hide_hover(); // the rows may have moved under it; the next mouse move shows it again
    // Replaced only after the comparison above, which needs the old kind and unit.
    input_ = std::move(input);
    has_archive_ = true;
    // Tells a waiting apply_free_period that new rows arrived while its signal was being handled.
    ++generation_;
    // The minute archive has no meaningful consumption per hour of its own: total only.
    const bool minute = input_.kind == archive_kind::minute;
    gr_datatype_radio->setEnabled(!minute);
    // Must come before build_graph, which reads the choice through data_type() for the value
    // range, the points and the unit.
    if (minute) gr_datatype_radio->set_item_index(1);
    build_graph(keep_vertical_range);
}

// Empties the graph but leaves both axis ranges as they were. The flag and the input go first,
// because set_graph_texts builds the title from them: without an archive the title is empty.
void graph_page::clear_archive() {
    has_archive_ = false;
    ++generation_;
    input_ = {};
    series_->data()->clear();
    zero_gaps_->data()->clear();
    forget_read_out();
    set_graph_texts();
    Chart1->replot();
}

void graph_page::fit(const QRect& geometry) {
    setGeometry(geometry);
    layout()->setGeometry(rect()); // a hidden page gets no resize event to lay out by
}

// Makes the page use dialogs shared with other windows; without them it creates its own on first
// use. A given print dialog also decides the printer of the preview.
void graph_page::use_dialogs(QFileDialog* save, QPrintDialog* print) {
    save_dialog_ = save;
    print_dialog_ = print;
}

void graph_page::set_graph_title() {
    QStringList lines;
    if (has_archive_) {
        // The kind is used as an offset into the texts: a kind with value 2 takes text 635. The
        // order of archive_kind must therefore match the order of the texts from 633 on.
        const graph_title_texts texts{qtext(633 + int(input_.kind)).toStdString(), qtext(141).toStdString(),
                                      qtext(184).toStdString(), qtext(138).toStdString(), qtext(139).toStdString()};
        for (const std::string& line : graph_title_lines(texts, input_.serial, input_.description, input_.period))
            lines << QString::fromStdString(line);
    }
    title_->setText(lines.join(QLatin1Char('\n')));
    value_ticker_->set_unit(unit_text());
}

// Also renames the two radio items, since mass and volume archives name their quantities
// differently. Neither this nor set_graph_title replots; the callers do it once everything is set.
void graph_page::set_graph_texts() {
    set_graph_title();
    gr_datatype_radio->set_items(input_.mass_units ? QStringList{qtext(174), qtext(175)}
                                                   : QStringList{qtext(171), qtext(172)});
}

QStringList graph_page::title_lines() const {
    return title_->text().isEmpty() ? QStringList{} : title_->text().split(QLatin1Char('\n'));
}

// Rebuilds everything from input_ and data_type(). The offset must be known first, as the ticker,
// the axis range and the points all use it; mixing an old and a new offset would put the labels
// beside their points.
void graph_page::build_graph(bool keep_vertical_range) {
    set_graph_texts();
    const graph_span span = graph_span_of(input_.period);
    offset_ = graph_offset(span, input_.rows);
    time_ticker_->set_style(time_axis_style_for(span.start, span.end, offset_), offset_);
    const double lower = span.start - offset_;
    // A period that starts and ends at the same moment gets a width of one minute, 1/1440 day,
    // because an axis needs a range above zero.
    const double upper = span.end > span.start ? span.end - offset_ : lower + 1.0 / minutes_per_day;
    Chart1->xAxis->setRange(lower, upper);
    // A zoom or pan keeps the value axis, so the curve does not jump in height while the time
    // window moves. Otherwise the range is worked out anew from the rows.
    if (!keep_vertical_range) {
        const axis_window v = value_axis_range(input_.rows, input_.kind, data_type());
        Chart1->yAxis->setRange(v.min, v.max);
    }
    build_graph_points(input_.rows, input_.kind, data_type(), offset_, points_);
    set_points(series_, points_.x, points_.y);
    set_points(zero_gaps_, points_.zero_gap_x, points_.zero_gap_y);
    Chart1->replot();
}

void graph_page::show_zero_gaps() {
    // The gap line along zero shows only where zero lies in the lower fifth of the chart.
    zero_gaps_->setVisible(Chart1->yAxis->coordToPixel(0.0) > (Chart1->height() / 5) * 4);
}

void graph_page::data_type_clicked() {
    if (!has_archive_) return;
    forget_read_out();
    // The other quantity has values of another size, so the value axis is not kept.
    build_graph(false);
}

void graph_page::forget_read_out() {
    gr_pos_edit->clear();
    hide_hover();
}

// Common end of zoom, pan and undo. The free period is stored first, then offered to the owner,
// whose show_archive may replace input_ and redraw before emit returns.
void graph_page::apply_free_period(const free_period& period, bool keep_vertical_range) {
    input_.free = period;
    const unsigned generation = generation_;
    emit free_period_changed(period.start, period.end, keep_vertical_range);
    // If the count was 7 before the signal and show_archive or clear_archive made it 8, the page
    // is up to date. Going on would apply the period to input that has since been replaced.
    if (generation != generation_) return; // the owner applied it and showed the new rows
    // Nobody answered with new rows, so the period is applied to the rows held here.
    input_.period = period_between(period.start, period.end);
    build_graph(keep_vertical_range);
}

void graph_page::zoom_to(axis_window w) {
    if (!has_archive_) return;
    // Taken before the rebuild and put back after it, so the height chosen with a zoom rectangle
    // survives even if the owner rebuilds without keeping the vertical range.
    const QCPRange vertical = Chart1->yAxis->range();
    apply_free_period(zoomed_period(input_.free, w, offset_), true);
    Chart1->yAxis->setRange(vertical);
    Chart1->replot();
}

void graph_page::pan_to(axis_window w) {
    // A pan step that arrives while an earlier one is still being applied is dropped. Without the
    // flag a redraw that leads back here would nest.
    if (!has_archive_ || scrolling_) return;
    scrolling_ = true;
    apply_free_period(panned_period(input_.free, w, offset_), true);
    scrolling_ = false;
}

void graph_page::undo_zoom() {
    if (!has_archive_) return;
    // Goes back to the first and last moment of the archive in one step, however many zooms came
    // before, and fits the value axis again.
    apply_free_period(whole_archive_period(input_.free, input_.archive_first, input_.archive_last), false);
}

// Takes an x in axis units, still less the offset. Without a row to read at that place, the edit
// field is emptied and the line and label are hidden.
void graph_page::read_out(double x) {
    if (!has_archive_) return;
    const std::optional<graph_readout> r =
        readout_at(input_.rows, input_.kind, data_type(), offset_, x, unit_text().toStdString());
    gr_pos_edit->setText(r ? QString::fromStdString(r->text) : QString());
    if (r)
        show_hover(*r);
    else
        hide_hover();
    // Needed in both cases, as neither showing nor hiding repaints; the series layer is left
    // alone.
    hover_layer_->replot();
}

void graph_page::show_hover(const graph_readout& r) {
    // Two points with the same x make the straight line vertical; it runs over the full height, so
    // the y values 0 and 1 only need to differ.
    hover_line->point1->setCoords(r.x, 0);
    hover_line->point2->setCoords(r.x, 1);
    hover_label->setText(QString::fromStdString(r.text));
    // Beside the point, on the side with more room; a row without data is read
    // at the top of the chart, where the line says which row it is.
    QCPItemPosition* at = hover_label->position;
    at->setTypeX(QCPItemPosition::ptPlotCoords);
    // Set on each call because the same label serves both cases. With a value, y is a plot
    // coordinate; without one, it is a share of the axis rectangle, where 0.0 is the top.
    at->setTypeY(r.value ? QCPItemPosition::ptPlotCoords : QCPItemPosition::ptAxisRectRatio);
    at->setCoords(r.x, r.value ? *r.value : 0.0);
    const QRect area = Chart1->axisRect()->rect();
    // A point above or below a zoomed value axis: the label stays at the edge.
    QPointF pixel = at->pixelPosition();
    pixel.setY(std::clamp(pixel.y(), double(area.top()), double(area.bottom())));
    // The alignment names the label edge that sits on the point: with the centre at 400, a point
    // at 500 gets AlignRight and its label extends to the left. Near the top, within two text
    // heights, AlignTop hangs the label below the point; elsewhere it stands above.
    Qt::Alignment align = pixel.x() > area.center().x() ? Qt::AlignRight : Qt::AlignLeft;
    align |= pixel.y() < area.top() + 2 * QFontMetrics(hover_label->font()).height() ? Qt::AlignTop : Qt::AlignBottom;
    hover_label->setPositionAlignment(align);
    // A few pixels off the point, so the label does not cover it.
    const double dx = (align & Qt::AlignRight) ? -6 : 6, dy = (align & Qt::AlignTop) ? 6 : -6;
    // The pixel position is converted back into the coordinate types set above, so it has to
    // follow both setType calls.
    at->setPixelPosition(pixel + QPointF(dx, dy));
    hover_line->setVisible(true);
    hover_label->setVisible(true);
}

void graph_page::hide_hover() {
    hover_line->setVisible(false);
    hover_label->setVisible(false);
}

void graph_page::pan_started(int x) {
    const QCPRange r = Chart1->xAxis->range();
    pan_x_ = x;
    // Kept as full day counts, because each pan step may rebuild the graph with another offset_
    // and the starting window must not shift with it.
    pan_from_ = {r.lower + offset_, r.upper + offset_};
    // The scale is fixed for the whole drag. The minimum of 1 avoids a division by zero in a chart
    // without width.
    pan_days_per_pixel_ = r.size() / std::max(1, Chart1->axisRect()->width());
}

void graph_page::pan_moved(int x) {
    // Measured from the start of the drag, not from the last move, so rounding does not add up.
    // With 10 days on 500 pixels, a drag from 300 to 400 gives -100 * 0.02 = -2 days: pulling
    // right shows earlier times.
    const double shift = (pan_x_ - x) * pan_days_per_pixel_;
    // The current offset comes off again, as pan_to expects axis units like zoom_to.
    pan_to({pan_from_.min + shift - offset_, pan_from_.max + shift - offset_});
}

// Returns the text of save_chart unchanged: empty on success, otherwise the reason. The hover
// items stay hidden until the next mouse move.
QString graph_page::save_graph(const QString& path) {
    hide_hover(); // a picture of the data, not of where the mouse was
    return save_chart(*Chart1, path);
}

void graph_page::print_graph(QPrinter& printer) {
    hide_hover();
    print_chart(*Chart1, printer);
}

void graph_page::save_clicked() {
    if (!save_dialog_) {
        save_dialog_ = new QFileDialog(this);
        save_dialog_->setObjectName(QStringLiteral("Savgr_dialog"));
        save_dialog_->setOption(QFileDialog::DontUseNativeDialog);
        save_dialog_->setAcceptMode(QFileDialog::AcceptSave);
    }
    // A shared dialog may already be open for another window; its title and filters must not
    // change under it.
    if (save_dialog_->isVisible()) return;
    save_dialog_->setWindowTitle(qtext(178));
    // BMP first as always, then the other formats, then every file.
    QStringList filters = dialog_filters(qtext(179));
    const QStringList more = dialog_filters(qtext(txt_more_filters));
    // The extra filters go in after the first one and keep their order: A, B with extras P, Q
    // becomes A, P, Q, B.
    for (qsizetype i = 0; i < more.size(); ++i)
        filters.insert(1 + i, more[i]);
    save_dialog_->setNameFilters(filters);
    open_then(save_dialog_, this, [this] {
        if (save_dialog_->selectedFiles().isEmpty()) return;
        // The extension in the name decides the format in save_chart; the filter picked in the
        // dialog is not consulted here.
        const std::string name = with_default_extension(save_dialog_->selectedFiles().first().toStdString(), ".bmp");
        const QString error = save_graph(QString::fromStdString(name));
        if (!error.isEmpty())
            show_box(qtext(txt_save_failed) + QStringLiteral("\n") + error, QStringLiteral("Error"), box_kind::error);
    });
}

void graph_page::preview_clicked() {
    // A printer of the page's own is made only when no print dialog exists. print_clicked later
    // builds its dialog on the same printer, so preview and print share the settings.
    if (!print_dialog_ && !own_printer_) own_printer_ = std::make_unique<QPrinter>();
    QPrinter* printer = print_dialog_ ? print_dialog_->printer() : own_printer_.get();
    auto* preview = new QPrintPreviewDialog(printer, this);
    preview->setObjectName(QStringLiteral("graph_preview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(qtext(1961));
    // The preview may ask for painting again, for example after a change of page settings; each
    // request draws the graph as it is then.
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { print_graph(*p); });
    preview->open();
}

void graph_page::print_clicked() {
    if (!print_dialog_) {
        if (!own_printer_) own_printer_ = std::make_unique<QPrinter>();
        print_dialog_ = new QPrintDialog(own_printer_.get(), this);
        print_dialog_->setObjectName(QStringLiteral("printgr_dialog"));
    }
    if (print_dialog_->isVisible()) return;
    // The printer is asked for when the dialog is accepted, so the print uses the settings just
    // chosen.
    open_then(print_dialog_, this, [this] { print_graph(*print_dialog_->printer()); });
}

} // namespace tavlar
