// The document's table on the report page: a model over the document's cells
// (a cell becomes a QString only when it is painted, so a 20 000-row table
// costs a model reset) and a view that copies its selection as spreadsheets
// paste it and offers the table as CSV.
#pragma once

#include "text_report.h"

#include <QAbstractTableModel>
#include <QTableView>

class QAction;

namespace tavlar {

class grid_model : public QAbstractTableModel {
  public:
    explicit grid_model(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // Row 0 of the grid holds the headings; nothing: an empty table. The grid
    // must outlive the model or be replaced through set_grid again.
    void set_grid(const text_grid* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    const std::string* cell(std::size_t row, std::size_t col) const;

    const text_grid* grid_ = nullptr;
    int rows_ = 0, columns_ = 0;
};

// The selected cells as tab-separated lines: the headings of the selected
// columns first, then every row that holds a selected cell (cells between
// that are not selected stay empty).
QString selection_as_tsv(const QAbstractItemModel& model, const QModelIndexList& selected);

class table_view : public QTableView {
    Q_OBJECT
  public:
    explicit table_view(QWidget* parent = nullptr);
    // Puts the selection on the clipboard (Ctrl+C does the same).
    void copy_selection();
    // Columns as wide as their heading and first row.
    void fit_columns();

  signals:
    // "Export CSV…" was chosen in the context menu.
    void export_csv_requested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace tavlar
