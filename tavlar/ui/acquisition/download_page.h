// The "Load archive" page: port and speed lists, connection kind and its
// panels, start and break, progress and link state. It starts the downloads
// on the viewer's session and polls it from a timer; the main window owns the
// controls.
#pragma once

#include "job.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace tavlar {

class tradio_group;

// The controls of the page, as the main window created them.
struct load_page_controls {
    QPushButton* askbutton = nullptr;
    QPushButton* break_button = nullptr;
    QComboBox* port_combo = nullptr;
    QComboBox* speed_combo = nullptr;
    QProgressBar* recvprogrs = nullptr;
    QLineEdit* state_obmen_edit = nullptr;
    tradio_group* radio_connecttype = nullptr;
    QGroupBox* GroupBox_direct = nullptr;
    QGroupBox* groupbox_syom = nullptr;
    QListWidget* syom_ListBox = nullptr;
    QGroupBox* s5net_box = nullptr;
    QLineEdit* netnum_485_edit = nullptr;
    QLineEdit* descr_485_edit = nullptr;
};

class download_page : public QObject {
    Q_OBJECT
  public:
    explicit download_page(const load_page_controls& controls, QObject* parent = nullptr);
    ~download_page() override;

    void askbuttonClick();
    void break_buttonClick();
    void port_comboChange();
    void speed_comboChange();
    void radio_connecttypeClick();
    // The 100 ms refresh: enabled states and the state field.
    void timer_tick();
    // Refills the link state texts in the current language.
    void refresh_texts();
    QString link_state_text(int state) const { return link_state_texts_[size_t(state)]; }

    // The RS-485 panel is the chosen connection kind.
    bool network_target() const;
    // Takes the address of the RS-485 panel and asks to confirm `action` for
    // the described device (nothing asked without an action or description);
    // the address when confirmed.
    std::optional<uint8_t> confirm_net_target(const QString& action) const;

    // Type codes of the carrier's entries as its list was read (one per item).
    std::vector<uint8_t> carrier_types;
    // Asked before a download would replace the held archive; false keeps it
    // and starts nothing.
    std::function<bool()> before_download;

  signals:
    // A download started: the held archive is gone (the document lets it go).
    // A start refused before any exchange keeps it.
    void download_started();
    // A download ended with a complete new image; the receiver owns the slot.
    void archive_downloaded(uint8_t slot);
    // A download ended without an image (failed or broken off).
    void download_failed();

  private:
    void poll_job();

    load_page_controls c_;
    QTimer* poll_timer_; // runs while this page's download runs
    std::array<QString, 14> link_state_texts_;
};

} // namespace tavlar
