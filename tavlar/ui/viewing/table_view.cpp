#include "table_view.h"

#include "ui/common/qtext.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <set>

namespace tavlar {

void grid_model::set_grid(const text_grid* grid) {
    beginResetModel();
    grid_ = grid;
    columns_ = grid == nullptr || grid->empty() ? 0 : static_cast<int>(grid->front().size());
    rows_ = grid == nullptr || grid->empty() ? 0 : static_cast<int>(grid->size()) - 1;
    endResetModel();
}

int grid_model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int grid_model::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

const std::string* grid_model::cell(std::size_t row, std::size_t col) const {
    // The document rebuilds its grid before the model is told: a paint in
    // between must not read past the new grid.
    if (grid_ == nullptr || row >= grid_->size() || col >= (*grid_)[row].size()) return nullptr;
    return &(*grid_)[row][col];
}

QVariant grid_model::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const std::string* c = cell(static_cast<std::size_t>(index.row()) + 1, static_cast<std::size_t>(index.column()));
    return c == nullptr ? QVariant() : QVariant(QString::fromStdString(*c));
}

QVariant grid_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return {};
    if (orientation == Qt::Vertical) return section + 1;
    const std::string* c = cell(0, static_cast<std::size_t>(section));
    return c == nullptr ? QVariant() : QVariant(QString::fromStdString(*c));
}

QString selection_as_tsv(const QAbstractItemModel& model, const QModelIndexList& selected) {
    if (selected.isEmpty()) return {};
    std::set<int> rows, columns;
    std::set<std::pair<int, int>> cells;
    for (const QModelIndex& i : selected) {
        rows.insert(i.row());
        columns.insert(i.column());
        cells.emplace(i.row(), i.column());
    }
    QString out;
    auto line = [&](auto&& text_of) {
        bool first = true;
        for (const int c : columns) {
            if (!first) out += QLatin1Char('\t');
            first = false;
            out += text_of(c);
        }
        out += QLatin1Char('\n');
    };
    line([&](int c) { return model.headerData(c, Qt::Horizontal).toString(); });
    for (const int r : rows)
        line([&](int c) { return cells.count({r, c}) ? model.index(r, c).data().toString() : QString(); });
    return out;
}

table_view::table_view(QWidget* parent) : QTableView(parent) {
    // One fixed row (the headings) and no fixed column; cells are selected
    // singly or as ranges, as in a spreadsheet.
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Rows of one height: the view need not measure 20 000 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(150);
    horizontalHeader()->setStretchLastSection(true);
}

void table_view::copy_selection() {
    if (model() == nullptr) return;
    const QString text = selection_as_tsv(*model(), selectionModel()->selectedIndexes());
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void table_view::keyPressEvent(QKeyEvent* event) {
    // The view's own copy takes the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        copy_selection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void table_view::contextMenuEvent(QContextMenuEvent* event) {
    // Shown with popup(): no nested event loop; the menu goes when it closes.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("table_menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(qtext(1951), this, &table_view::copy_selection);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selectionModel() != nullptr && selectionModel()->hasSelection());
    QAction* csv = menu->addAction(qtext(1952), this, &table_view::export_csv_requested);
    csv->setEnabled(model() != nullptr && model()->rowCount() > 0);
    menu->popup(event->globalPos());
}

void table_view::fit_columns() {
    if (model() == nullptr) return;
    const QFontMetrics cells(font()), headings(horizontalHeader()->font());
    for (int c = 0; c < model()->columnCount(); ++c) {
        // The heading and the first row: the rows of a column have one width
        // (fixed-point numbers, dates of one pattern), and measuring them all would cost.
        int w = headings.horizontalAdvance(model()->headerData(c, Qt::Horizontal).toString()) + 24;
        if (model()->rowCount() > 0)
            w = std::max(w, cells.horizontalAdvance(model()->index(0, c).data().toString()) + 16);
        setColumnWidth(c, w);
    }
}

} // namespace tavlar
