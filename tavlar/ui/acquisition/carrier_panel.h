// The carrier panel of the load page: the carrier's header line, its list of
// stored archives with their type codes, reading the list and clearing the
// carrier. The main window keeps the controls; this class handles them.
#pragma once

#include "acquire/carrier_list.h"

#include <QObject>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace tavlar {

class Tsyom_format_form;
class Tsyomread_form;

class tcarrier_panel : public QObject {
    Q_OBJECT
  public:
    struct controls {
        QLabel* syom_head_label;
        QListWidget* syom_ListBox;
        QPushButton* read_syom_button;
        QPushButton* clear_syom_button;
    };
    // The reading and confirmation windows are created after the main window;
    // carrier_types is where the download looks up the type of the chosen entry.
    tcarrier_panel(controls c, std::vector<uint8_t>& carrier_types, std::function<Tsyomread_form*()> read_window,
                   std::function<Tsyom_format_form*()> format_window, QObject* parent);

    void read_syom_buttonClick();
    void clear_syom_buttonClick();

    // Entry to ask the carrier for before a download: the selected line, 255 with none.
    uint8_t selected_entry() const;
    // Type code recorded for the selected line; nothing when no line is selected.
    std::optional<uint8_t> selected_type() const;
    // Type codes of the listed entries, in list order.
    const std::vector<uint8_t>& carrier_types() const { return carrier_types_; }
    // True while a clear runs (the panel's buttons are disabled meanwhile).
    bool clearing() const { return clear_running_; }

  signals:
    // A clear has ended (after its box was answered).
    void clear_finished(bool ok);

  private:
    void show_read_list(const carrier_list& list);
    void poll_clear();
    controls c_;
    std::vector<uint8_t>& carrier_types_;
    std::function<Tsyomread_form*()> read_window_;
    std::function<Tsyom_format_form*()> format_window_;
    QTimer* clear_timer_ = nullptr;
    bool clear_running_ = false;
};

} // namespace tavlar
