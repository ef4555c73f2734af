/*
 * Turns mouse and wheel input on the chart into signals and formats the labels of both axes. A
 * zoom changes the axis range here first and is then announced, while a pan changes nothing here:
 * only pixel positions go out, and the receiver has to move the axis. QCustomPlot calls the
 * tickers while it lays out the axes, and they use the style, offset and unit set last.
 */
#include "graph_chart.h"

#include <cmath>

namespace tavlar {

void time_axis_ticker::set_style(time_axis_style style, double offset) {
    style_ = style;
    offset_ = offset;
}

double time_axis_ticker::getTickStep(const QCPRange& range) {
    return time_tick_step(style_.increment, range.size(), max_labels_);
}

int time_axis_ticker::getSubTickCount(double) { return 0; }

QString time_axis_ticker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(time_label(tick + offset_, style_.format));
}

double value_axis_ticker::getTickStep(const QCPRange& range) {
    // Kept because QCustomPlot asks for the step before it asks for the labels, and value_label
    // needs that step for each tick.
    step_ = QCPAxisTicker::getTickStep(range);
    return step_;
}

QString value_axis_ticker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return QString::fromStdString(value_label(tick, step_, unit_));
}

graph_chart::graph_chart(QWidget* parent) : QCustomPlot(parent) {
    setSelectionRectMode(QCP::srmZoom);
    axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void graph_chart::mousePressEvent(QMouseEvent* event) {
    const bool pan = event->button() == Qt::RightButton ||
                     (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    if (pan) {
        // The press is kept from QCustomPlot, so no zoom rectangle starts during a pan.
        panning_ = true;
        emit pan_started(qRound(event->position().x()));
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) QCustomPlot::mousePressEvent(event);
}

void graph_chart::mouseMoveEvent(QMouseEvent* event) {
    const int x = qRound(event->position().x());
    if (panning_) {
        emit pan_moved(x);
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
    if (event->buttons() == Qt::NoButton) emit hovered(x);
}

void graph_chart::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_) {
        panning_ = false;
        emit pan_ended();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void graph_chart::wheelEvent(QWheelEvent* event) {
    // Only the time axis zooms: the value axis keeps the range the data gave it.
    const double steps = event->angleDelta().y() / 120.0;
    event->accept();
    if (steps == 0) return;
    // One notch forward is 120 units and shrinks the range to 0.85 of its width; one notch back
    // widens it by 1/0.85, about 1.18. The time under the pointer stays in place.
    xAxis->scaleRange(std::pow(0.85, steps), xAxis->pixelToCoord(event->position().x()));
    emit zoomed();
}

void graph_chart::leaveEvent(QEvent* event) {
    QCustomPlot::leaveEvent(event);
    emit left();
}

void graph_chart::processRectZoom(QRect rect, QMouseEvent* event) {
    if (rect.width() < 3) return; // a click, not a rectangle
    QCustomPlot::processRectZoom(rect, event);
    emit zoomed();
}

} // namespace tavlar
