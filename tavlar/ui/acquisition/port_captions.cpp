#include "ui/acquisition/port_captions.h"

#include "acquire/port_devices.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace tavlar {

void port_caption_delegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() >= 0 && index.row() < acquire::kPortCount)
        option->text = QString::fromStdString(acquire::port_caption(index.row()));
}

void show_port_devices(QComboBox* port_combo) {
    port_combo->setItemDelegate(new port_caption_delegate(port_combo));
    // The combo box is narrow; its drop-down is as wide as a by-id path needs.
    port_combo->view()->setMinimumWidth(port_combo->fontMetrics().averageCharWidth() * 60);
}

} // namespace tavlar
