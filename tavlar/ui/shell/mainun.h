// The main window: the strip of controls, five pages, menus, file dialogs,
// caption, settings, closing and relayout. Controls are public members named as
// the rest of the viewer knows them; their object names are the same.
#pragma once

#include "base/rf_init.h"
#include "archive_document.h"
#include "ui/common/elided_label.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPrintDialog;
class QPrinter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QPlainTextEdit;
class QTimer;
class QToolButton;

namespace tavlar {

class tbevel;
class tcarrier_panel;
class tdevice_choice;
class tradio_group;
class download_page;
class tuning_page;
class graph_page;
class parameters_page;
class report_page;
class table_view;
struct viewer_settings;
class Tselxls_frm;
class Txls_export;
class thistory_form;

// Sizes and margins taken once after start-up; relayout keeps them.
struct layout_margins {
    bool recorded = false;
    int min_width = 0, min_height = 0;
    int page_right = 0, page_bottom = 0;
    int sheet_dw = 0, sheet_dh = 0; // page control size minus page size
    int grid_right = 0, grid_bottom = 0;
    int text_right = 0, text_bottom = 0, text_gap = 0;
    int bevel_right = 0, kind_gap = 0;
    int panel_right = 0, list_right = 0;
    int f485_right[3] = {0, 0, 0};
};

class Tmainform : public QMainWindow {
    Q_OBJECT
  public:
    // Builds the window over the document it shows and runs its creation step (FormCreate).
    explicit Tmainform(archive_document& doc, QWidget* parent = nullptr);
    ~Tmainform() override;

    // --- shell operations -------------------------------------------------
    // Opens an archive file (at most 255 characters) and shows it.
    void open_archive_file(const QString& path);
    // Shows the program title and the shortened file name in the caption.
    void update_caption();
    // Makes a folder the archive folder (creating it one level deep), falling
    // back to the documents folder, and gives it to the file dialogs.
    void set_archive_folder(const QString& folder);
    // Takes the archive folder and the line ("speed", "comport") from the settings.
    void apply_settings(const viewer_settings& s);
    // Position and size where the user left them (called after the start-up
    // sizes were recorded, so the window never shrinks below them).
    void apply_geometry(const viewer_settings& s);
    // The line and the window's position and size, as stored at close.
    viewer_settings collect_settings() const;
    // Folder of the device of the held archive inside the archive folder.
    QString device_folder_path() const;
    // Records the start-up sizes and margins (right after the splash has closed).
    void record_layout_margins();
    // Moves and stretches the controls to the window size.
    void apply_layout();
    // The main window's language refresh.
    void refresh_texts();
    // Puts a path first in the recent-file list and its menu.
    void add_recent_file(const QString& path);
    // Writes the recent-file list to its file.
    void save_recent_files();
    // Marks the item of the "Language" menu of the current language.
    void mark_language_item();
    // The caption for a file name in a window of the given width (font of the window in bold).
    QString caption_for(const QString& file_name, int window_width) const;
    // The document the window shows.
    archive_document& document() const { return doc_; }
    // After an image became available in the document's slot: the model is
    // rebuilt, failures shown, and with an archive the Report tab and the
    // display-parameters window come up.
    void archive_refresh();
    // A download left a complete image in `slot` (the acquisition's hook after
    // a successful download): it becomes the held, unsaved archive and is shown
    // as after a refresh.
    void take_downloaded_slot(uint8_t slot);
    // A download starts, or ended without an image: the document holds no
    // archive, and every page, button and line of this window says so.
    void acquisition_started();
    void acquisition_failed();
    // Back to the load page when Report or Graph is chosen without an archive.
    void tab_check();
    // The status bar line: where the archive came from, serial and period
    // (all read from the document; empty when nothing is held).
    void update_status_line();
    // Creates the Excel export of "Save as" over the selection window (once,
    // after the selection window exists).
    void attach_excel_export(Tselxls_frm* selection);
    Txls_export* excel_export() const { return xls_export_; }

    // --- handlers ----------------------------------------------------------
    void speedopenClick();
    void speedsaveasClick();
    // "Meter history": the window that reads a meter's history into the document.
    void history_itemClick();
    void params_itemClick();
    void ruslang_itemClick();
    void englang_itemClick();
    void sod_itemClick();
    void about_itemClick();
    void pagecontrol1Change(int index);
    void createdir_buttonClick();
    void port_comboChange();
    void speed_comboChange();
    void radio_connecttypeClick();
    void arcsell_comboChange();
    void Timer1Timer();

    // --- pages ---------------------------------------------------------------
    parameters_page* parameters = nullptr;
    report_page* report = nullptr;

    // --- state -------------------------------------------------------------
    QString help_file;
    int help_context = 1;
    layout_margins margins;
    std::unique_ptr<recent_files> recent;
    tdevice_choice* device_choice = nullptr; // RS-485 choice, serial and description (own handlers)
    tcarrier_panel* carrier_panel = nullptr; // carrier list and clear (own handlers)
    thistory_form* history_form = nullptr;   // made at its first use

    // --- strip and pages ----------------------------------------------------
    tbevel* Bevel1;
    QToolButton* speedopen;
    QToolButton* speedsaveas;
    QToolButton* speedexit;
    QLabel* dataarc_label;
    elided_label* status_label = nullptr; // the status line, a permanent part of the status bar
    QComboBox* arcsell_combo;
    QPushButton* nestarc_button;
    QTabWidget* pagecontrol1;
    QWidget* load_page;
    QWidget* pars_sheet;
    QWidget* report_sheet;
    QWidget* graph_sheet;
    QWidget* nastr_sheet;

    // Load page.
    QLabel* port_label;
    QComboBox* port_combo;
    QLabel* speed_label;
    QComboBox* speed_combo;
    QPushButton* askbutton;
    QPushButton* break_button;
    QLabel* recv_label;
    QProgressBar* recvprogrs;
    QLabel* sost_label;
    QLineEdit* state_obmen_edit;
    QGroupBox* GroupBox_connecttype;
    tradio_group* radio_connecttype;
    QGroupBox* GroupBox_direct;
    QGroupBox* groupbox_syom;
    QLabel* syom_head_label;
    QListWidget* syom_ListBox;
    QPushButton* read_syom_button;
    QPushButton* clear_syom_button;
    QGroupBox* s5net_box;
    QPushButton* select_485_button;
    QPushButton* select_485_num;
    QLabel* sernum_485_label;
    QLineEdit* sernum_485_edit;
    QLabel* netnum_485_label;
    QLineEdit* netnum_485_edit;
    QLabel* descr_485_label;
    QLineEdit* descr_485_edit;

    // Parameters page.
    QLabel* par_curpar_label;
    QLabel* par_totv_label;
    QLineEdit* vtot_edit;
    QLabel* par_dtime_label;
    QLineEdit* dtime_edit;
    QLabel* par_ntime_label;
    QLineEdit* timenar_edit;
    QLabel* sreda_label;
    QLineEdit* sreda_edit;
    QLabel* Serial_label;
    QLabel* sernum_e_label;
    QLineEdit* serial_edit;
    QPushButton* createdir_button;
    QLabel* descr_e_label;
    QLineEdit* descr_prib_edit;
    QPushButton* descrlist_button;
    QLabel* parotobr_label;
    QPushButton* parotobr_button;

    // Report page.
    QPlainTextEdit* RichEd;
    QPlainTextEdit* riched2;
    table_view* StringGrid1;
    QPushButton* table_button;
    QPushButton* preview_button;
    QPushButton* savtxt_button;
    QPushButton* printtxt_button;

    // Graph page (its controls live in graph_panel, which lays them out).
    graph_page* graph_panel;
    tradio_group* gr_datatype_radio;
    QWidget* Chart1;
    QPushButton* savgr_button;
    QPushButton* printgr_button;
    QLineEdit* gr_pos_edit;

    // Configuration page.
    QLabel* nastr_suta_label;
    QLabel* nastr_houra_label;
    QLabel* nastr_minuta_label;
    QLabel* arc_sutz_label;
    QLabel* arc_hourz_label;
    QLabel* arc_minz_label;
    QSpinBox* arc_sutmonth_edit;
    QSpinBox* arc_hourdays_edit;
    QSpinBox* arc_minhours_edit;
    QLabel* arc_sutz_month_label;
    QLabel* arc_hourz_days_label;
    QLabel* arc_minz_hours_label;
    tradio_group* m3tonn_sut_radio;
    tradio_group* m3tonn_hour_radio;
    tradio_group* m3tonn_min_radio;
    QLabel* memsize_label;
    QLineEdit* memsize_edit;
    QLabel* arczapoln_label;
    QProgressBar* arcdol_gauge;
    QLabel* arcperep_label;
    QPushButton* rdescrs_button;
    QPushButton* wdescrs_button;
    QLabel* sinhrotime_label;
    QLabel* sihrotime_time_label;
    QPushButton* sinhrotime_button;

    // Menus.
    QMenuBar* theMainMenu;
    QMenu* file_item;
    QAction* open_item;
    QAction* saveas_item;
    QAction* history_item;
    QAction* params_item;
    QAction* delemiter1;
    QAction* exit_item;
    QMenu* lang_item;
    QAction* ruslang_item;
    QAction* englang_item;
    QMenu* help_item;
    QAction* sod_item;
    QAction* N1;
    QAction* about_item;
    QAction* recent_separator = nullptr;
    std::vector<QAction*> recent_items;

    // Dialogs.
    QFileDialog* Openarc1_dlg;
    QFileDialog* savearc_dlg;
    QFileDialog* savtxt_dialog;
    QFileDialog* Savgr_dialog;
    std::unique_ptr<QPrinter> printer;
    QPrintDialog* Printtxt_Dialog;
    // Builds the print dialogs afresh over the same printer: Qt's dialogs take
    // their texts when they are built, so a language switch needs new ones.
    void renew_print_dialogs();
    QPrintDialog* printgr_dialog;

    QTimer* Timer1;
    // The load and tuning pages' logic; the controls above stay the window's.
    download_page* loadp = nullptr;
    tuning_page* tunep = nullptr;
    // The device serial and both archive descriptor objects from the held image.
    void take_archive_configuration();

  signals:
    // The window has closed (after the close query allowed it).
    void closed();
    // The display-parameters window is wanted (by its button).
    void display_parameters_wanted();
    // An archive was shown: the display-parameters window is offered.
    void display_parameters_offered();
    // Whether an archive is present (its button and the free period follow it).
    void archive_presence(bool present);
    // The abnormal-situations window is wanted.
    void abnormal_situations_wanted();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void create_pages();
    // The graph draws what every rebuild gives it; its zoom and pan set the free period.
    void connect_graph();
    void show_refreshed(const refresh_result& result);
    void views_timer_step();
    // An Excel export ended: the standard report leaves the last kind it
    // exported selected.
    void excel_export_finished(int last_kind, int last_type);
    archive_document& doc_;
    int observer_ = 0;
    Txls_export* xls_export_ = nullptr;
    void build_strip(QWidget* client);
    void build_load_page();
    void build_pars_page();
    void build_report_page();
    void build_graph_page();
    void build_nastr_page();
    void build_menus();
    void build_dialogs();
    void register_updaters();
    void FormCreate();
    bool FormCloseQuery();
    // Asks the question (a text id) while the held archive is unsaved: Yes
    // saves ("Save as", asked again when that was cancelled), No lets it go,
    // Cancel keeps it. False when the caller is to stop.
    bool settle_unsaved_archive(int question);
    void FormClose();
    void saveas_command();
    // "History of meter N" for the caption and the status line.
    QString history_caption() const;
    void load_recent_files();
    void refresh_recent_menu();
};

} // namespace tavlar
