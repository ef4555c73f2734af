// "Meter history": the small window that picks a store, a meter and a period
// and reads that meter's history for the document. The reads run on threads
// of their own; the window polls them from a timer and stays live meanwhile.
#pragma once

#include "base/background_work.h"
#include "history_reads.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tavlar {

class thistory_form : public QDialog {
    Q_OBJECT
  public:
    using history_handler = std::function<void(history::history_view)>;
    // `shown` receives the history read after OK.
    explicit thistory_form(history_handler shown, QWidget* parent = nullptr);
    ~thistory_form() override;

    // Shows the window over the store of the settings, with the meter on
    // screen chosen (serial <= 0: none).
    void open_for(std::int32_t serial);

    QLineEdit* store_edit;
    QPushButton* browse_button; // picks an SQLite store file
    QComboBox* serial_combo;
    QDateTimeEdit* from_edit;
    QDateTimeEdit* to_edit;
    QLabel* state_label;
    QPushButton* ok_button;
    QPushButton* cancel_button;
    QFileDialog* store_dialog;

  private:
    void refresh_texts();
    void browseClick();
    // OK needs a store; without one the window says that none is set.
    void store_changed();
    void list_meters();
    void meter_chosen();
    void okClick();
    void poll();
    void show_failure(const std::exception& e);
    std::int32_t chosen_serial() const;

    history_handler shown_;
    QTimer* poll_timer_;
    QLabel* store_label_;
    QLabel* serial_label_;
    QLabel* from_label_;
    QLabel* to_label_;
    std::vector<history::known_meter> meters_;
    std::shared_ptr<background_work<std::vector<history::known_meter>>> listing_;
    std::shared_ptr<background_work<history::history_view>> reading_;
    // Reads nobody waits for any more (Cancel, another store); each says
    // whether it has ended and is dropped then, so dropping never waits.
    std::vector<std::function<bool()>> abandoned_;
    template <class T>
    void abandon(std::shared_ptr<T>& read);
};

} // namespace tavlar
