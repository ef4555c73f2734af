/*
 * Implements the shared radio group, bevel line and combo box set-up, and converts file-dialog
 * filters. In the radio group a button's id in group_ is its item index, running from 0 without
 * gaps; set_items keeps it so, and the checking and the layout find buttons by it. Changes of
 * items, columns or size all end in arrange(), which places the buttons by hand.
 */
#include "ui/common/controls.h"

#include <QCompleter>
#include <QRadioButton>

namespace tavlar {

tradio_group::tradio_group(QWidget* parent) : QGroupBox(parent) {
    group_.setExclusive(true);
    // idClicked comes from clicks, not from setChecked(), so set_item_index does not emit clicked.
    connect(&group_, &QButtonGroup::idClicked, this, &tradio_group::clicked);
}

void tradio_group::set_items(const QStringList& texts) {
    const int checked = item_index();
    QList<QAbstractButton*> buttons = group_.buttons();
    while (buttons.size() > texts.size()) {
        // Buttons were added in index order, so dropping the last ones leaves the ids 0 to n - 1
        // intact.
        QAbstractButton* b = buttons.takeLast();
        group_.removeButton(b);
        delete b;
    }
    for (int i = 0; i < texts.size(); ++i) {
        QAbstractButton* b = group_.button(i);
        if (!b) {
            b = new QRadioButton(this);
            b->setObjectName(objectName() + QString::number(i));
            group_.addButton(b, i);
            // A child added to a parent already on screen stays hidden until it is shown.
            b->show();
        }
        b->setText(texts[i]);
    }
    arrange();
    if (checked >= 0 && checked < texts.size())
        set_item_index(checked);
}

int tradio_group::count() const { return int(group_.buttons().size()); }

int tradio_group::item_index() const { return group_.checkedId(); }

void tradio_group::set_item_index(int index) {
    if (QAbstractButton* b = group_.button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* on = group_.checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for a moment. An index without a button ends here too, not just -1.
        group_.setExclusive(false);
        on->setChecked(false);
        group_.setExclusive(true);
    }
}

void tradio_group::set_columns(int columns) {
    // arrange() divides by the column count, so it must stay at least 1.
    columns_ = columns < 1 ? 1 : columns;
    arrange();
}

void tradio_group::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    arrange();
}

void tradio_group::arrange() {
    const int n = count();
    if (n == 0)
        return;
    // Rounded up, and filled column by column: 5 items in 2 columns give 3 rows, items 0 to 2 on
    // the left and 3 and 4 on the right.
    const int rows = (n + columns_ - 1) / columns_;
    const int top = title().isEmpty() ? 6 : 18;
    const int cell_w = (width() - 16) / columns_;
    const int cell_h = qMax(18, (height() - top - 4) / rows);
    for (int i = 0; i < n; ++i) {
        QAbstractButton* b = group_.button(i);
        b->setGeometry(8 + (i / rows) * cell_w, top + (i % rows) * cell_h, cell_w, 18);
    }
}

tbevel::tbevel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

void use_exact_matching(QComboBox* combo) {
    // A combo box accepts a completer only while it has a line edit, so this comes first.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The combo box matches typed text against its items through its completer:
    // one that knows no words keeps that match exact and case-sensitive and
    // never completes a half-typed text into an item.
    auto* exact = new QCompleter(QStringList{}, combo);
    exact->setCaseSensitivity(Qt::CaseSensitive);
    combo->setCompleter(exact);
}

QStringList dialog_filters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs; a last description without a pattern is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts[i];
        // A description that already ends with its pattern does not get it twice: "Text (*.a;*.b)"
        // with "*.a;*.b" becomes "Text (*.a *.b)". The 2 taken off below stands for the
        // parentheses.
        if (!description.endsWith(QStringLiteral("(") + parts[i + 1] + QStringLiteral(")")))
            description += QStringLiteral(" (") + patterns + QStringLiteral(")");
        else
            description = description.left(description.size() - parts[i + 1].size() - 2) +
                          QStringLiteral("(") + patterns + QStringLiteral(")");
        filters << description;
    }
    return filters;
}

} // namespace tavlar
