// The chart of the graph view: a QCustomPlot whose left button drags a zoom
// rectangle, whose right button (or Ctrl with the left) pans the time axis and
// whose wheel (with or without Ctrl) zooms the time axis; the page turns these
// into periods.
#pragma once

#include "graph_axis.h"

#include <qcustomplot.h>

namespace tavlar {

// Time axis labels of a graph whose x values are day counts less an offset.
class time_axis_ticker : public QCPAxisTicker {
  public:
    // Label style, the day subtracted from the x values, the labels that fit.
    void set_style(time_axis_style style, double offset);
    void set_max_labels(int labels) { max_labels_ = labels; }

  protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

  private:
    time_axis_style style_;
    double offset_ = 0.0;
    int max_labels_ = 8;
};

// Left axis labels: the value, a blank, the unit.
class value_axis_ticker : public QCPAxisTicker {
  public:
    void set_unit(const QString& unit) { unit_ = unit.toStdString(); }

  protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    double getTickStep(const QCPRange& range) override;

  private:
    std::string unit_;
    double step_ = 1.0;
};

class graph_chart : public QCustomPlot {
    Q_OBJECT
  public:
    explicit graph_chart(QWidget* parent = nullptr);

  signals:
    // The time axis has a new window after a zoom rectangle or the wheel.
    void zoomed();
    // A pan began, went on or ended at this widget x position.
    void pan_started(int x);
    void pan_moved(int x);
    void pan_ended();
    // The mouse moved over the chart without a button.
    void hovered(int x);
    // The mouse left the chart.
    void left();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void processRectZoom(QRect rect, QMouseEvent* event) override;

  private:
    bool panning_ = false;
};

} // namespace tavlar
