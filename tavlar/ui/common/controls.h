// Small control helpers shared by the windows: placing a named control at its
// design position, a radio group with indexed items, a bevel line.
#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QStringList>
#include <QWidget>

namespace tavlar {

// Creates a control of type W in parent, names it and puts it at x, y; with a
// width and height it gets that size, otherwise its natural size.
template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w = -1, int h = -1) {
    auto* control = new W(parent);
    control->setObjectName(QString::fromLatin1(name));
    if (w >= 0 && h >= 0) {
        control->setGeometry(x, y, w, h);
    } else {
        control->adjustSize();
        control->move(x, y);
        if (w >= 0)
            control->resize(w, control->height());
    }
    return control;
}

// A group box of radio items, one column; item_index is the checked item or -1.
class tradio_group : public QGroupBox {
    Q_OBJECT
  public:
    explicit tradio_group(QWidget* parent = nullptr);
    // Replaces the texts of the items, creating or removing items as needed;
    // the checked index stays when it still exists.
    void set_items(const QStringList& texts);
    // Number of items.
    int count() const;
    // Index of the checked item, -1 when none.
    int item_index() const;
    // Checks an item (-1 clears the check).
    void set_item_index(int index);
    // Lays the items out side by side instead of one under another.
    void set_columns(int columns);

  signals:
    // The user clicked an item.
    void clicked(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void arrange();
    QButtonGroup group_;
    int columns_ = 1;
};

// A sunken horizontal line.
class tbevel : public QFrame {
    Q_OBJECT
  public:
    explicit tbevel(QWidget* parent = nullptr);
};

// Makes an editable combo box compare typed text with its items exactly and
// case-sensitively, never completing it and never adding it as an item.
void use_exact_matching(QComboBox* combo);

// Turns a filter in the "description|pattern|description|pattern" form into
// file-dialog name filters ("description (pattern)"; ";" between patterns).
QStringList dialog_filters(const QString& filter);

} // namespace tavlar
