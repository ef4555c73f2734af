// The Graph page: the rows of the current table drawn over time, with the
// data-type choice, the mouse read-out, saving and printing. Zoom, pan and
// undo-zoom change the free period; the page says so through a signal and the
// owner applies it and hands the rebuilt rows back through show_archive.
#pragma once

#include "graph_axis.h"

#include <QWidget>

#include <memory>

class QCPGraph;
class QCPItemStraightLine;
class QCPItemText;
class QCPLayer;
class QCPTextElement;
class QFileDialog;
class QLineEdit;
class QPrintDialog;
class QPrinter;
class QPushButton;

namespace tavlar {

class graph_chart;
class time_axis_ticker;
class tradio_group;
class value_axis_ticker;

// Everything the graph draws, from the held archive and the display parameters.
struct graph_input {
    std::vector<table_row> rows; // the rows of the current table
    archive_kind kind = archive_kind::hour;
    report_period period;          // the reporting period
    free_period free;              // the free period as the display parameters hold it
    double archive_first = 0.0;    // the archive's time range, for undo-zoom
    double archive_last = 0.0;
    std::int32_t serial = -1;
    std::string description;       // the device description, may be empty
    bool mass_units = false;       // values in tons
};

class graph_page : public QWidget {
    Q_OBJECT
  public:
    explicit graph_page(QWidget* parent = nullptr);
    ~graph_page() override;

    // Shows an archive: the data-type rule of the kind, then the graph; with
    // keep_vertical_range the left axis keeps its range.
    void show_archive(graph_input input, bool keep_vertical_range);
    // No archive: an empty chart.
    void clear_archive();
    // Takes this geometry and places its controls at once, also while hidden.
    void fit(const QRect& geometry);
    // Dialogs of the owner to use for saving and printing (the page makes its own otherwise).
    void use_dialogs(QFileDialog* save, QPrintDialog* print);

    // What the mouse handlers do, callable on their own.
    // After the chart's time axis was zoomed to w (axis values).
    void zoom_to(axis_window w);
    // After the chart's time axis was panned to w (axis values).
    void pan_to(axis_window w);
    // Back to the archive's time range.
    void undo_zoom();
    // The read-out for an axis value: the field below the chart and the label
    // beside the point on the chart.
    void read_out(double x);

    // Writes the graph to a file (format by extension); an empty text or what went wrong.
    QString save_graph(const QString& path);
    // Prints the graph.
    void print_graph(QPrinter& printer);

    graph_data data_type() const;
    double offset() const { return offset_; }
    const free_period& current_free_period() const { return input_.free; }
    const report_period& current_period() const { return input_.period; }
    bool has_archive() const { return has_archive_; }
    // True while a pan is being handled (the table build shows no please-wait window then).
    bool scrolling() const { return scrolling_; }
    // The title lines as shown.
    QStringList title_lines() const;

    tradio_group* gr_datatype_radio;
    graph_chart* Chart1;
    QPushButton* savgr_button;
    QPushButton* printgr_button;
    QPushButton* preview_button;
    QLineEdit* gr_pos_edit;
    QPushButton* undozoom_button;
    // The hover read-out on the chart: a line through the row under the mouse
    // and its value beside the point; hidden while the mouse is elsewhere.
    QCPItemStraightLine* hover_line;
    QCPItemText* hover_label;

  signals:
    // Zoom, pan or undo-zoom chose a new free period (instants); the owner
    // applies it and calls show_archive with the rows of the new period.
    void free_period_changed(double start, double end, bool keep_vertical_range);

  private:
    void build_graph(bool keep_vertical_range);
    void set_graph_texts();
    void set_graph_title();
    void apply_free_period(const free_period& period, bool keep_vertical_range);
    void data_type_clicked();
    void save_clicked();
    void print_clicked();
    // A print preview of the graph (open(): no nested event loop).
    void preview_clicked();
    void pan_started(int x);
    void pan_moved(int x);
    void show_zero_gaps();
    void show_hover(const graph_readout& r);
    void hide_hover();
    // A read-out of another kind, unit or data type names nothing on the chart now.
    void forget_read_out();
    QString unit_text() const;

    graph_input input_;
    bool has_archive_ = false;
    double offset_ = 0.0;
    bool scrolling_ = false;
    unsigned generation_ = 0; // counts show_archive calls
    graph_points points_;
    QCPGraph* series_;
    QCPGraph* zero_gaps_;
    QCPTextElement* title_;
    QCPLayer* hover_layer_;
    QSharedPointer<time_axis_ticker> time_ticker_;
    QSharedPointer<value_axis_ticker> value_ticker_;
    QFileDialog* save_dialog_ = nullptr;
    QPrintDialog* print_dialog_ = nullptr;
    std::unique_ptr<QPrinter> own_printer_;
    // The pan in progress: where it started, in pixels and in absolute days.
    int pan_x_ = 0;
    axis_window pan_from_;
    double pan_days_per_pixel_ = 0.0;
};

} // namespace tavlar
