// Port lists that show where each port leads: the drop-down of a port combo
// box reads "COM1 — /dev/ttyUSB0" while its items stay "COM1".."COM6" (the
// settings and the typed-text matching use those names).
#pragma once

#include <QStyledItemDelegate>

class QComboBox;

namespace tavlar {

// Draws row n of a port list as the caption of port n, resolved by the
// library at the moment the row is drawn (so a changed mapping shows at once).
class port_caption_delegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Gives the combo box's drop-down the delegate above and room for long paths.
void show_port_devices(QComboBox* port_combo);

} // namespace tavlar
