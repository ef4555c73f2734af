// Device list window of the device directory: the grid of devices with its
// filter, and adding, editing and removing devices.
#pragma once

#include "acquire/pribdb.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace tavlar {

class Tprib_prop_form;
class tradio_group;

class Tdescrlist_form : public QDialog {
    Q_OBJECT
  public:
    // The properties window is the one that adding and editing open.
    explicit Tdescrlist_form(Tprib_prop_form* properties, QWidget* parent = nullptr);

    // Cells of one grid row.
    struct row_cells {
        QString serial, netnum, phone, descr;
    };

    // Shows the window modally with a filter (enabled or not); true when it
    // was closed with "OK".
    bool show_list(directory::list_filter filter, bool filter_enabled);
    // Cells of the selected row (all empty when none).
    row_cells selected_row() const;
    // True when the window was closed with "OK" (cleared on every showing).
    bool chosen() const { return chosen_; }

    // Refills the grid from the directory with the current filter.
    void refill();

    void add_buttonClick();
    void edit_buttonClick();
    void delete_buttonClick();
    void ok_buttonClick();

    QTableWidget* pribdb_grid;
    tradio_group* show_prib_rad;
    QPushButton* ok_button;
    QPushButton* add_button;
    QPushButton* delete_button;
    QPushButton* edit_button;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh_texts();
    void open_properties(const directory::device_record& record);
    Tprib_prop_form* properties_;
    bool chosen_ = false;
};

} // namespace tavlar
