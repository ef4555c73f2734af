// Building the main window: its controls at their design positions, menus,
// dialogs and language updaters, then the creation step.
#include "mainun.h"

#include "ui/acquisition/acq_state.h"
#include "ui/acquisition/carrier_panel.h"
#include "ui/acquisition/device_choice.h"
#include "ui/acquisition/download_page.h"
#include "ui/acquisition/tuning_page.h"
#include "ui/common/controls.h"
#include "help_form.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "shell_settings.h"
#include "ui/viewing/graph_chart.h"
#include "ui/viewing/graph_page.h"
#include "ui/common/shell_state.h"
#include "ui/viewing/table_view.h"
#include "ui/viewing/view_pages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavlar {
namespace {

// Client area of the design (the window of 635 x 476 without its frame, caption and menu).
constexpr int k_client_width = 627;
// The page control, placed at 8, 48 with size 617 x 380, ends at x 625 and y 428, so it leaves two
// pixels free at the right and bottom of this area.
constexpr int k_client_height = 430;

// The height is fixed at 21 so fields line up with the combo boxes and spin boxes, which use the
// same height. Read-only stops typing alone: code can still set the text, and the reader can still
// select and copy it.
QLineEdit* read_only_edit(QWidget* parent, const char* name, int x, int y, int w) {
    auto* edit = place<QLineEdit>(parent, name, x, y, w, 21);
    edit->setReadOnly(true);
    return edit;
}

// The size comes from the text given here, measured once in the font of the moment, and the
// position is set by hand because no layout manages these labels. The text is read as UTF-8 and
// may be Cyrillic, while the name goes through Latin-1 and must keep to that character set.
QLabel* label_at(QWidget* parent, const char* name, int x, int y, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->adjustSize();
    label->move(x, y);
    return label;
}

// Same pattern as label_at, but the width is given by the caller and does not grow with the text,
// so a longer caption needs a wider w. The height is 25 for every button made here.
QPushButton* button_at(QWidget* parent, const char* name, int x, int y, int w, const char* text) {
    auto* button = place<QPushButton>(parent, name, x, y, w, 25);
    button->setText(QString::fromUtf8(text));
    return button;
}

// The sheet is made without a parent because addTab takes it over and the tab widget then deletes
// it. The order of the calls is the order of the tabs.
QWidget* add_sheet(QTabWidget* tabs, const char* name, const char* text) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(name));
    tabs->addTab(sheet, QString::fromUtf8(text));
    return sheet;
}

} // namespace

// Builds in dependency order: controls first, then the objects that receive pointers to them, then
// menus and dialogs, and FormCreate at the end. The document is kept by reference and is used
// again in the destructor, so it must outlive the window.
Tmainform::Tmainform(archive_document& doc, QWidget* parent) : QMainWindow(parent), doc_(doc) {
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QStringLiteral("Tavlex"));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("mainform_client"));
    setCentralWidget(client);
    client->resize(k_client_width, k_client_height);

    build_strip(client);
    // The tab widget has to exist before the sheets, and each sheet before its build function,
    // which uses it as the parent of its controls.
    pagecontrol1 = place<QTabWidget>(client, "pagecontrol1", 8, 48, 617, 380);
    load_page = add_sheet(pagecontrol1, "load_page", "Загрузка архива");
    pars_sheet = add_sheet(pagecontrol1, "pars_sheet", "Параметры");
    report_sheet = add_sheet(pagecontrol1, "report_sheet", "Отчет");
    graph_sheet = add_sheet(pagecontrol1, "graph_sheet", "График");
    nastr_sheet = add_sheet(pagecontrol1, "nastr_sheet", "Настройка архивов");
    build_load_page();
    build_pars_page();
    build_report_page();
    build_graph_page();
    build_nastr_page();
    // The download page works on controls of this window and makes none of its own here. The
    // pointers are passed by value in a list, so build_load_page must have filled the members
    // before this point.
    loadp = new download_page({askbutton, break_button, port_combo, speed_combo, recvprogrs, state_obmen_edit,
                               radio_connecttype, GroupBox_direct, groupbox_syom, syom_ListBox, s5net_box,
                               netnum_485_edit, descr_485_edit},
                              this);
    // Must come after loadp, which it takes by reference. Two of its fields, the serial number and
    // the network address, lie on the loading page, so build_load_page is needed as well as
    // build_nastr_page.
    tunep = new tuning_page({arc_sutmonth_edit, arc_hourdays_edit, arc_minhours_edit, m3tonn_sut_radio,
                             m3tonn_hour_radio, m3tonn_min_radio, memsize_edit, arcdol_gauge, arcperep_label,
                             rdescrs_button, wdescrs_button, sinhrotime_button, sihrotime_time_label,
                             sernum_485_edit, netnum_485_edit},
                            *loadp, app_windows().stirform, doc_, this);
    // Before a configuration write: this meter's archive downloaded or saved first.
    connect(tunep, &tuning_page::download_wanted, this, [this] {
        // The loading page is brought to the front first, so the reader sees the progress bar and
        // state line of the download that the next call begins, just as if the button there had
        // been pressed.
        pagecontrol1->setCurrentWidget(load_page);
        loadp->askbuttonClick();
    });
    connect(tunep, &tuning_page::save_wanted, this, &Tmainform::saveas_command);
    // On the tuning page the status line names the meter whose configuration is shown.
    connect(tunep, &tuning_page::source_changed, this, &Tmainform::update_status_line);
    // This catches every change of tab, since the status line depends on which page is in front.
    // FormCreate later connects a second slot to the same signal, and Qt runs slots in the order
    // they were connected, so this one goes first.
    connect(pagecontrol1, &QTabWidget::currentChanged, this, [this](int) { update_status_line(); });
    connect(loadp, &download_page::archive_downloaded, this, &Tmainform::take_downloaded_slot);
    connect(loadp, &download_page::download_started, this, &Tmainform::acquisition_started);
    connect(loadp, &download_page::download_failed, this, &Tmainform::acquisition_failed);
    // A new download would take an unsaved downloaded archive with it: asked as at closing.
    loadp->before_download = [this] { return settle_unsaved_archive(2451); };
    // Menus come before the final resize, which measures the menu bar's height from its contents.
    build_menus();
    // Must follow build_graph_page, because making the print dialogs hands them to graph_panel,
    // and must precede FormCreate, because create_pages passes the text dialogs to the report
    // page.
    build_dialogs();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    // Only connected here, at ten ticks a second; FormCreate starts the timer once the pages the
    // window works with exist.
    connect(Timer1, &QTimer::timeout, this, &Tmainform::Timer1Timer);

    // Ctrl+P prints what the current page shows.
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    // The shortcut presses the page's own button, so printing takes the same path as a mouse click
    // and respects the disabled state. On the other three tabs the key does nothing.
    connect(print, &QShortcut::activated, this, [this] {
        if (pagecontrol1->currentWidget() == report_sheet && printtxt_button->isEnabled())
            printtxt_button->click();
        else if (pagecontrol1->currentWidget() == graph_sheet && printgr_button->isEnabled())
            printgr_button->click();
    });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The lambda reads help_file and help_context when F1 is pressed, not now, so a later change
    // of language or topic in these members is followed.
    connect(f1, &QShortcut::activated, this, [this] { show_help(help_file, help_context); });

    // The outer size is the design area plus both bars, because the bars take their height from
    // the window and not from the client. With a menu of 22 and a status line of 20 the height is
    // 430 + 22 + 20 = 472. It is set before FormCreate, so whatever the loaded settings do to the
    // window comes after it.
    resize(k_client_width, k_client_height + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    FormCreate();
}

// The document lives on after the window, and the observer holds a captured pointer to it. Both
// links are cut before the members go, otherwise the next change of the document would call into a
// destroyed object.
Tmainform::~Tmainform() {
    doc_.graph_hook = nullptr;
    doc_.remove_observer(observer_);
}

// Called from FormCreate after the settings are loaded. It joins the window to the document: the
// pages that show it, the observer that reports its changes, and the status line that the observer
// updates.
void Tmainform::create_pages() {
    parameters = new parameters_page(
        doc_, {vtot_edit, dtime_edit, timenar_edit, sreda_edit}, this);
    // Until this line report is unset, which is why renew_print_dialogs tests it. Here the report
    // page gets the dialog made earlier; later renewals pass the new one through use_print_dialog.
    report = new report_page(
        doc_, {RichEd, riched2, StringGrid1, table_button, preview_button, savtxt_button, printtxt_button, savtxt_dialog, Printtxt_Dialog},
        this);
    connect_graph();
    // A change of kind moves the combo box, a change of file renews both the caption and the
    // status line, and a change of views or archive renews the status line alone. The returned
    // handle is kept for the destructor.
    observer_ = doc_.add_observer([this](document_change change) {
        if (change == document_change::kind) {
            // The combo box is only following the document here, so its signals are held back
            // until the end of the block and nobody takes the move for a new choice.
            const QSignalBlocker quiet(arcsell_combo);
            // The kind is used directly as the item index, so the order of its values must match
            // the items added in build_strip: 0 minute, 1 hour, 2 day. Reordering one side alone
            // would show the wrong archive name.
            arcsell_combo->setCurrentIndex(int(doc_.kind()));
        }
        if (change == document_change::file)
            update_caption();
        if (change == document_change::views || change == document_change::archive ||
            change == document_change::file)
            update_status_line();
    });
    // The activated signal comes only from the user's choice, unlike currentIndexChanged, so
    // setting the index from code does not start a change of archive.
    connect(arcsell_combo, &QComboBox::activated, this, [this](int) { arcsell_comboChange(); });
    // This click and the next are passed on as signals of the window; whoever listens opens the
    // matching window, and this class need not know it.
    connect(nestarc_button, &QPushButton::clicked, this, &Tmainform::abnormal_situations_wanted);
    connect(parotobr_button, &QPushButton::clicked, this, &Tmainform::display_parameters_wanted);
    nestarc_button->setEnabled(false);
    parotobr_button->setEnabled(false);
    statusBar()->setObjectName(QStringLiteral("status_line"));
    // Permanent: a menu's (empty) status tip does not wipe it.
    // A long path is shortened in its middle, so the period at the end stays in view.
    status_label = new elided_label(statusBar());
    status_label->setObjectName(QStringLiteral("status_label"));
    // The stretch of 1 lets the label take the free width of the bar, which the shortening of long
    // paths depends on.
    statusBar()->addPermanentWidget(status_label, 1);
    // Without this Qt sends the window no drag and drop events at all.
    setAcceptDrops(true);
}

// The strip has fixed positions above the tabs, which begin at y 48. Open and save use the same
// slots as the menu items, so a change in either slot affects both ways in.
void Tmainform::build_strip(QWidget* client) {
    Bevel1 = place<tbevel>(client, "Bevel1", 0, 0, 617, 17);
    speedopen = place<QToolButton>(client, "speedopen", 8, 8, 25, 25);
    speedopen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    speedsaveas = place<QToolButton>(client, "speedsaveas", 48, 8, 25, 25);
    speedsaveas->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    speedexit = place<QToolButton>(client, "speedexit", 96, 8, 25, 25);
    speedexit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    dataarc_label = label_at(client, "dataarc_label", 144, 20, "Данные из архива:");
    arcsell_combo = place<QComboBox>(client, "arcsell_combo", 256, 16, 121, 21);
    // The position of an item is its meaning: the observer in create_pages sets the index from the
    // numeric kind of the document.
    arcsell_combo->addItems({QStringLiteral("минутный"), QStringLiteral("часовой"), QStringLiteral("суточный")});
    arcsell_combo->setCurrentIndex(1); // the viewer starts with the hour archive
    nestarc_button = button_at(client, "nestarc_button", 384, 14, 233, "Нештатные ситуации");

    connect(speedopen, &QToolButton::clicked, this, &Tmainform::speedopenClick);
    connect(speedsaveas, &QToolButton::clicked, this, &Tmainform::speedsaveasClick);
    // Exit goes through close and not through quitting the application, so the window's close
    // event runs and can still refuse.
    connect(speedexit, &QToolButton::clicked, this, &Tmainform::close);
}

void Tmainform::build_load_page() {
    QWidget* p = load_page;
    port_label = label_at(p, "port_label", 8, 8, "Порт:");
    port_combo = place<QComboBox>(p, "port_combo", 8, 24, 105, 21);
    use_exact_matching(port_combo);
    // Item 0 is COM1, so a stored port index of 2 stands for COM3. FormCreate relies on this when
    // it turns the index into text.
    for (int i = 1; i <= 6; ++i)
        port_combo->addItem(QStringLiteral("COM%1").arg(i));
    speed_label = label_at(p, "speed_label", 128, 8, "Скорость (бит/с):");
    speed_combo = place<QComboBox>(p, "speed_combo", 128, 24, 105, 21);
    use_exact_matching(speed_combo);
    // The list position and the speed index are two different numberings: the item is first mapped
    // to an index, and the index to bits per second. Code that reads the list has to make the same
    // conversion.
    for (int item = 0; item < acquire::speed_item_count; ++item)
        speed_combo->addItem(QString::number(acquire::speed_bits(acquire::speed_index_of_item(item))));
    askbutton = button_at(p, "askbutton", 256, 22, 161, "Загрузить архив");
    break_button = button_at(p, "break_button", 432, 22, 161, "Прервать");
    break_button->setEnabled(false);
    recv_label = label_at(p, "recv_label", 8, 56, "Прием:");
    recvprogrs = place<QProgressBar>(p, "recvprogrs", 8, 72, 585, 16);
    recvprogrs->setRange(0, 100);
    sost_label = label_at(p, "sost_label", 8, 96, "Состояние:");
    state_obmen_edit = read_only_edit(p, "state_obmen_edit", 8, 112, 585);

    GroupBox_connecttype = place<QGroupBox>(p, "GroupBox_connecttype", 8, 144, 217, 97);
    GroupBox_connecttype->setTitle(QStringLiteral("Способ связи"));
    // The radio group is a group box inside another group box. The style sheet takes the border
    // off the inner one so that a single frame is drawn; it selects by object name, so a new name
    // must be changed in both places.
    radio_connecttype = place<tradio_group>(GroupBox_connecttype, "radio_connecttype", 4, 16, 209, 75);
    radio_connecttype->setStyleSheet(QStringLiteral("QGroupBox#radio_connecttype { border: 0; }"));
    radio_connecttype->set_items({QStringLiteral("Прямое соединение"), QStringLiteral("Съемник архивов"),
                                  QStringLiteral("Сеть RS-485 (Modbus RTU)")});
    // The index follows the order of the items above: 0 direct, 1 archive reader, 2 RS-485
    // network.
    radio_connecttype->set_item_index(0);

    // The connection panels lie on top of each other; the chosen kind shows its own.
    GroupBox_direct = place<QGroupBox>(p, "GroupBox_direct", 232, 144, 361, 201);
    groupbox_syom = place<QGroupBox>(p, "groupbox_syom", 232, 144, 361, 201);
    syom_head_label = label_at(groupbox_syom, "syom_head_label", 8, 16, " ");
    syom_ListBox = place<QListWidget>(groupbox_syom, "syom_ListBox", 8, 34, 345, 128);
    read_syom_button = button_at(groupbox_syom, "read_syom_button", 8, 168, 150, "Получить список");
    clear_syom_button = button_at(groupbox_syom, "clear_syom_button", 168, 168, 150, "Очистить память");
    s5net_box = place<QGroupBox>(p, "s5net_box", 232, 144, 361, 201);
    select_485_button = button_at(s5net_box, "select_485_button", 8, 16, 169, "Выбрать прибор из списка");
    select_485_num = button_at(s5net_box, "select_485_num", 184, 16, 169, "Выбрать сетевой адрес");
    sernum_485_label = label_at(s5net_box, "sernum_485_label", 8, 56, "Серийный номер");
    sernum_485_edit = read_only_edit(s5net_box, "sernum_485_edit", 128, 52, 225);
    netnum_485_label = label_at(s5net_box, "netnum_485_label", 8, 84, "Сетевой адрес");
    netnum_485_edit = read_only_edit(s5net_box, "netnum_485_edit", 128, 80, 225);
    descr_485_label = label_at(s5net_box, "descr_485_label", 8, 112, "Описание");
    descr_485_edit = read_only_edit(s5net_box, "descr_485_edit", 128, 108, 225);
    // The list type is written out because labels and edits mixed in bare braces have no common
    // type the compiler could deduce. The loop below over three edits needs no such help.
    for (QWidget* w : std::initializer_list<QWidget*>{sernum_485_label, sernum_485_edit, netnum_485_label,
                                                       netnum_485_edit, descr_485_label, descr_485_edit}) {
        w->hide(); // shown once a device or an address was chosen
    }
    for (QLineEdit* e : {sernum_485_edit, netnum_485_edit, descr_485_edit})
        e->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));

    // Each editable combo box has two ways to a new value. A pick from the list gives activated;
    // typed text gives editingFinished, on Enter or when the field loses the focus. Both lead to
    // one slot, which may therefore run twice for one value.
    connect(port_combo, &QComboBox::activated, this, [this](int) { port_comboChange(); });
    // lineEdit() returns null for a combo box that is not editable, so the box must already be
    // editable when this line runs.
    connect(port_combo->lineEdit(), &QLineEdit::editingFinished, this, &Tmainform::port_comboChange);
    connect(speed_combo, &QComboBox::activated, this, [this](int) { speed_comboChange(); });
    connect(speed_combo->lineEdit(), &QLineEdit::editingFinished, this, &Tmainform::speed_comboChange);
    connect(radio_connecttype, &tradio_group::clicked, this, [this](int) { radio_connecttypeClick(); });
}

// The first four fields belong to the parameters page made in create_pages; the serial number and
// description go to device_choice in FormCreate.
void Tmainform::build_pars_page() {
    QWidget* p = pars_sheet;
    par_curpar_label = label_at(p, "par_curpar_label", 8, 8, "Текущие параметры прибора");
    par_totv_label = label_at(p, "par_totv_label", 8, 36, "Суммарный объем  (м3)");
    vtot_edit = read_only_edit(p, "vtot_edit", 232, 32, 177);
    par_dtime_label = label_at(p, "par_dtime_label", 8, 64, "Дата и время");
    dtime_edit = read_only_edit(p, "dtime_edit", 232, 60, 177);
    par_ntime_label = label_at(p, "par_ntime_label", 8, 92, "Время наработки (часов)");
    timenar_edit = read_only_edit(p, "timenar_edit", 232, 88, 177);
    sreda_label = label_at(p, "sreda_label", 8, 120, "Среда");
    sreda_edit = read_only_edit(p, "sreda_edit", 232, 116, 177);
    Serial_label = label_at(p, "Serial_label", 8, 156, "Серийный номер и описание прибора");
    sernum_e_label = label_at(p, "sernum_e_label", 8, 184, "Серийный номер");
    serial_edit = read_only_edit(p, "serial_edit", 232, 180, 177);
    createdir_button = button_at(p, "createdir_button", 424, 178, 169, "Создать папку");
    descr_e_label = label_at(p, "descr_e_label", 8, 212, "Описание прибора");
    // The one field on this page that can be typed in, hence placed directly and not through
    // read_only_edit.
    descr_prib_edit = place<QLineEdit>(p, "descr_prib_edit", 232, 208, 177, 21);
    descrlist_button = button_at(p, "descrlist_button", 424, 206, 169, "Список приборов");
    parotobr_label = label_at(p, "parotobr_label", 8, 256, "Параметры отображения архива");
    parotobr_button = button_at(p, "parotobr_button", 232, 252, 361, "Окно параметров отображения архива");

    connect(createdir_button, &QPushButton::clicked, this, &Tmainform::createdir_buttonClick);
    // Events of these fields pass through the window's eventFilter before the fields see them, the
    // read-only ones included.
    for (QWidget* w : std::initializer_list<QWidget*>{vtot_edit, dtime_edit, timenar_edit, sreda_edit, serial_edit,
                                                       descr_prib_edit})
        w->installEventFilter(this);
}

// Three views share one rectangle of 593 x 305: the text, the table and a second text. Only RichEd
// is visible at the start, and whoever shows another must hide it.
void Tmainform::build_report_page() {
    QWidget* p = report_sheet;
    StringGrid1 = place<table_view>(p, "StringGrid1", 8, 8, 593, 305);
    StringGrid1->hide(); // the "Table" button shows it in place of the text
    RichEd = place<QPlainTextEdit>(p, "RichEd", 8, 8, 593, 305);
    RichEd->setReadOnly(true);
    // Report lines must not wrap, and the next line sets a fixed-width font; together they keep
    // columns made of spaces aligned.
    RichEd->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEd->setFont(QFont(QStringLiteral("Monospace")));
    riched2 = place<QPlainTextEdit>(p, "riched2", 8, 8, 593, 305);
    riched2->hide();
    savtxt_button = button_at(p, "savtxt_button", 100, 320, 105, "Сохранить");
    printtxt_button = button_at(p, "printtxt_button", 396, 320, 105, "Печать");
    table_button = button_at(p, "table_button", 210, 320, 90, "Таблица");
    preview_button = button_at(p, "preview_button", 306, 320, 90, "Просмотр");
    // Each call places the second widget right after the first, so the calls form a chain and
    // their order matters. The chain is needed because the print button is created before the
    // table and preview buttons but stands to the right of them.
    setTabOrder(RichEd, StringGrid1);
    setTabOrder(StringGrid1, savtxt_button);
    setTabOrder(savtxt_button, table_button);
    setTabOrder(table_button, preview_button);
    setTabOrder(preview_button, printtxt_button);
    // The hidden second text stays out of the tab chain and takes no focus by click even while it
    // is shown.
    riched2->setFocusPolicy(Qt::NoFocus);
}

void Tmainform::build_graph_page() {
    graph_panel = new graph_page(graph_sheet);
    auto* layout = new QVBoxLayout(graph_sheet); // the page fills its tab
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(graph_panel);
    graph_panel->fit(QRect(0, 0, 609, 352)); // the design size, until the tab is shown or relaid
    // These members are second pointers to controls that graph_panel made and keeps. They let the
    // caption table and Ctrl+P treat the graph page's controls like those built here.
    gr_datatype_radio = graph_panel->gr_datatype_radio;
    Chart1 = graph_panel->Chart1;
    savgr_button = graph_panel->savgr_button;
    gr_pos_edit = graph_panel->gr_pos_edit;
    printgr_button = graph_panel->printgr_button;
}

void Tmainform::build_nastr_page() {
    QWidget* p = nastr_sheet;
    // One row describes a column of the page. It holds the addresses of the members, not their
    // values, because the loop below creates the controls and stores them through these pointers.
    struct column {
        QLabel** title;
        const char* title_name;
        const char* title_text;
        QLabel** prefix;
        const char* prefix_name;
        QSpinBox** depth;
        const char* depth_name;
        QLabel** unit;
        const char* unit_name;
        const char* unit_text;
        tradio_group** units;
        const char* units_name;
    } columns[] = {
        {&nastr_suta_label, "nastr_suta_label", "Суточный архив", &arc_sutz_label, "arc_sutz_label",
         &arc_sutmonth_edit, "arc_sutmonth_edit", &arc_sutz_month_label, "arc_sutz_month_label", "месяцев",
         &m3tonn_sut_radio, "m3tonn_sut_radio"},
        {&nastr_houra_label, "nastr_houra_label", "Часовой архив", &arc_hourz_label, "arc_hourz_label",
         &arc_hourdays_edit, "arc_hourdays_edit", &arc_hourz_days_label, "arc_hourz_days_label", "суток",
         &m3tonn_hour_radio, "m3tonn_hour_radio"},
        {&nastr_minuta_label, "nastr_minuta_label", "Минутный архив", &arc_minz_label, "arc_minz_label",
         &arc_minhours_edit, "arc_minhours_edit", &arc_minz_hours_label, "arc_minz_hours_label", "часов",
         &m3tonn_min_radio, "m3tonn_min_radio"},
    };
    // The columns start at x 8, 208 and 408. A unit group is 185 wide, so the step of 200 leaves a
    // gap of 15, and the last one ends at 593, level with the memory gauge.
    int x = 8;
    for (const column& c : columns) {
        *c.title = label_at(p, c.title_name, x, 8, c.title_text);
        *c.prefix = label_at(p, c.prefix_name, x, 36, "Архив за ");
        *c.depth = place<QSpinBox>(p, c.depth_name, x + 64, 32, 65, 21);
        (*c.depth)->setRange(0, 10000);
        *c.unit = label_at(p, c.unit_name, x + 136, 36, c.unit_text);
        *c.units = place<tradio_group>(p, c.units_name, x, 60, 185, 48);
        (*c.units)->set_items({QStringLiteral("кубометры"), QStringLiteral("тонны")});
        (*c.units)->set_item_index(0);
        x += 200;
    }
    memsize_label = label_at(p, "memsize_label", 8, 124, "Объем энергонезависимой памяти, Кбайт:");
    memsize_edit = read_only_edit(p, "memsize_edit", 328, 120, 89);
    // The memory field gets the same event filter as the fields of the parameters page.
    memsize_edit->installEventFilter(this);
    arczapoln_label = label_at(p, "arczapoln_label", 8, 152, "Объем памяти, занимаемой архивом:");
    arcdol_gauge = place<QProgressBar>(p, "arcdol_gauge", 328, 150, 265, 17);
    arcdol_gauge->setRange(0, 100);
    // Lies over the gauge at the same x and is hidden at first. The tuning page receives both, so
    // the warning can take the gauge's place when the archive does not fit.
    arcperep_label = label_at(p, "arcperep_label", 328, 152, "Архив не помещается в памяти");
    arcperep_label->setStyleSheet(QStringLiteral("color: red;"));
    arcperep_label->hide();
    rdescrs_button = button_at(p, "rdescrs_button", 8, 184, 193, "Прочитать конфигурацию");
    wdescrs_button = button_at(p, "wdescrs_button", 216, 184, 193, "Записать конфигурацию");
    wdescrs_button->hide(); // made visible at creation
    sinhrotime_label = label_at(p, "sinhrotime_label", 8, 232, "Синхронизация времени");
    sihrotime_time_label = label_at(p, "sihrotime_time_label", 8, 260, " ");
    sinhrotime_button = button_at(p, "sinhrotime_button", 216, 254, 193, "Записать время в прибор");
}

void Tmainform::build_menus() {
    theMainMenu = menuBar();
    theMainMenu->setObjectName(QStringLiteral("theMainMenu"));
    // Gives each action an object name besides its text, so it can be found by name whatever
    // language the menu is in.
    auto action = [this](QMenu* menu, const char* name, const char* text) {
        QAction* a = menu->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    file_item = theMainMenu->addMenu(QStringLiteral("&Файл"));
    file_item->setObjectName(QStringLiteral("file_item"));
    open_item = action(file_item, "open_item", "Открыть");
    saveas_item = action(file_item, "saveas_item", "Сохранить как ...");
    history_item = action(file_item, "history_item", "История прибора");
    params_item = action(file_item, "params_item", "Параметры");
    delemiter1 = file_item->addSeparator();
    delemiter1->setObjectName(QStringLiteral("delemiter1"));
    exit_item = action(file_item, "exit_item", "Выход");

    lang_item = theMainMenu->addMenu(QStringLiteral("&Language"));
    lang_item->setObjectName(QStringLiteral("lang_item"));
    ruslang_item = action(lang_item, "ruslang_item", "&Russian");
    englang_item = action(lang_item, "englang_item", "&English");
    // An action group is exclusive by default: checking one language clears the other, so the
    // slots need not do it.
    auto* languages = new QActionGroup(this);
    for (QAction* a : {ruslang_item, englang_item}) {
        a->setCheckable(true);
        languages->addAction(a);
    }
    // Checking from code does not emit triggered, so this only sets the mark and does not start a
    // change of language.
    ruslang_item->setChecked(true);

    help_item = theMainMenu->addMenu(QStringLiteral("&Помощь"));
    help_item->setObjectName(QStringLiteral("help_item"));
    sod_item = action(help_item, "sod_item", "Содержание");
    N1 = help_item->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    about_item = action(help_item, "about_item", "О программе");

    open_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    saveas_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    exit_item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(open_item, &QAction::triggered, this, &Tmainform::speedopenClick);
    connect(saveas_item, &QAction::triggered, this, &Tmainform::speedsaveasClick);
    connect(history_item, &QAction::triggered, this, &Tmainform::history_itemClick);
    connect(params_item, &QAction::triggered, this, &Tmainform::params_itemClick);
    connect(exit_item, &QAction::triggered, this, &Tmainform::close);
    connect(ruslang_item, &QAction::triggered, this, &Tmainform::ruslang_itemClick);
    connect(englang_item, &QAction::triggered, this, &Tmainform::englang_itemClick);
    connect(sod_item, &QAction::triggered, this, &Tmainform::sod_itemClick);
    connect(about_item, &QAction::triggered, this, &Tmainform::about_itemClick);
}

void Tmainform::build_dialogs() {
    // One maker for all four file dialogs. Opening accepts a file that exists; saving accepts any
    // name, including a new one.
    auto file_dialog = [this](const char* name, QFileDialog::AcceptMode mode) {
        auto* d = new QFileDialog(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setOption(QFileDialog::DontUseNativeDialog); // the same dialog on every desktop
        d->setAcceptMode(mode);
        d->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        return d;
    };
    Openarc1_dlg = file_dialog("Openarc1_dlg", QFileDialog::AcceptOpen);
    savearc_dlg = file_dialog("savearc_dlg", QFileDialog::AcceptSave);
    // The library asks before it overwrites an archive file; a text report is
    // overwritten without a question.
    savearc_dlg->setOption(QFileDialog::DontConfirmOverwrite);
    savtxt_dialog = file_dialog("savtxt_dialog", QFileDialog::AcceptSave);
    savtxt_dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // Unlike the two save dialogs above, this one keeps Qt's own question before a picture
    // replaces an existing file.
    Savgr_dialog = file_dialog("Savgr_dialog", QFileDialog::AcceptSave);
    // One printer serves both print dialogs, so a printer or paper chosen in one is also the
    // setting of the other.
    printer = std::make_unique<QPrinter>();
    // Both pointers are cleared first because renew_print_dialogs deletes the old dialogs before
    // it makes new ones. Deleting null does nothing, while deleting an unset pointer would be
    // undefined.
    Printtxt_Dialog = nullptr;
    printgr_dialog = nullptr;
    renew_print_dialogs();
}

// Replaces both print dialogs with new ones on the current printer. The graph and report pages
// hold pointers to the deleted dialogs, so the new ones must be handed over before either page
// prints again.
void Tmainform::renew_print_dialogs() {
    delete Printtxt_Dialog;
    delete printgr_dialog;
    Printtxt_Dialog = new QPrintDialog(printer.get(), this);
    Printtxt_Dialog->setObjectName(QStringLiteral("Printtxt_Dialog"));
    // Offers printing of the selected part, which makes sense for text; the graph's dialog is left
    // without it.
    Printtxt_Dialog->setOption(QAbstractPrintDialog::PrintSelection, true);
    printgr_dialog = new QPrintDialog(printer.get(), this);
    printgr_dialog->setObjectName(QStringLiteral("printgr_dialog"));
    graph_panel->use_dialogs(Savgr_dialog, printgr_dialog);
    // On the first call, from build_dialogs, there is no report page yet, and it receives the
    // dialog in its constructor instead.
    if (report) report->use_print_dialog(Printtxt_Dialog);
}

// Ties controls to text numbers, so a change of language can renew them without a list in each
// window. The controls must exist already, since the tables store their pointers. The texts given
// while building are only starting values.
void Tmainform::register_updaters() {
    register_window_refresh(this, [this] { refresh_texts(); });
    struct caption_row {
        QWidget* control;
        int32_t id;
    };
    // A number may serve several controls: 132 is on both save buttons and 701 on all three
    // archive depth labels, so a change to such a text shows in each place. Tab sheets are listed
    // too, standing for their tab titles.
    const caption_row captions[] = {
        {dataarc_label, 115}, {nestarc_button, 166}, {load_page, 126}, {pars_sheet, 127},
        {report_sheet, 129}, {graph_sheet, 130}, {nastr_sheet, 131}, {port_label, 116},
        {speed_label, 117}, {recv_label, 118}, {sost_label, 119}, {askbutton, 122},
        {break_button, 124}, {GroupBox_connecttype, 154}, {read_syom_button, 1200},
        {clear_syom_button, 1202}, {sernum_485_label, 1000}, {netnum_485_label, 1001},
        {descr_485_label, 1003}, {select_485_button, 550}, {select_485_num, 551},
        {par_curpar_label, 602}, {par_totv_label, 605}, {par_dtime_label, 606},
        {par_ntime_label, 607}, {sreda_label, 626}, {Serial_label, 156}, {sernum_e_label, 183},
        {createdir_button, 158}, {descr_e_label, 184}, {descrlist_button, 185},
        {parotobr_label, 176}, {parotobr_button, 177}, {savtxt_button, 132}, {savgr_button, 132}, {table_button, 1950}, {preview_button, 1960},
        {printtxt_button, 133}, {printgr_button, 133}, {gr_datatype_radio, 173},
        {nastr_suta_label, 800}, {nastr_houra_label, 801}, {nastr_minuta_label, 802},
        {arc_sutz_label, 701}, {arc_hourz_label, 701}, {arc_minz_label, 701},
        {arc_sutz_month_label, 704}, {arc_hourz_days_label, 702}, {arc_minz_hours_label, 703},
        {arcperep_label, 811}, {memsize_label, 803}, {arczapoln_label, 804}, {wdescrs_button, 807},
        {rdescrs_button, 805}, {sinhrotime_label, 164}, {sinhrotime_button, 165},
    };
    for (const caption_row& r : captions)
        register_caption(r.control, r.id);
    // Hints are a separate table because a control can have both texts: askbutton has caption 122
    // and hint 123. The three strip buttons show icons and so have a hint only.
    const caption_row hints[] = {
        {speedopen, 112}, {speedsaveas, 113}, {speedexit, 114}, {askbutton, 123},
        {break_button, 125}, {read_syom_button, 1201}, {clear_syom_button, 1203},
        {createdir_button, 159}, {wdescrs_button, 808}, {rdescrs_button, 806}, {table_button, 1954},
    };
    for (const caption_row& r : hints)
        register_hint(r.control, r.id);
}

// The last step of the constructor. It registers texts, makes the helpers for device and carrier,
// fills the fields from the stored session and settings, and only then creates the pages and
// starts the timer.
void Tmainform::FormCreate() {
    pagecontrol1->setCurrentWidget(load_page);
    register_updaters();
    // The list window is passed as a function that looks it up when called, so it need not exist
    // yet while the main window is being built.
    device_choice = new tdevice_choice(
        {select_485_button, select_485_num, sernum_485_label, sernum_485_edit, netnum_485_label, netnum_485_edit,
         descr_485_label, descr_485_edit, serial_edit, descr_prib_edit, descrlist_button},
        [] { return app_windows().descrlist_form; },
        // The reports' #descript follows the stored description.
        [this] { doc_.set_description(descr_prib_edit->text().toStdString()); }, this);
    // Works with the list of carrier types held by loadp, so the download page must be made first.
    // Its two windows are looked up through functions, as with device_choice.
    carrier_panel = new tcarrier_panel({syom_head_label, syom_ListBox, read_syom_button, clear_syom_button},
                                       loadp->carrier_types,
                                       [] { return app_windows().syomread_form; },
                                       [] { return app_windows().syom_format_form; }, this);
    wdescrs_button->show();
    const acquire::link_target& link = viewer_session().target();
    // Speed index 7 is shown with item 6, and other indexes with the item of the same number: 3
    // gives item 3. An index outside the list gives an empty text. Setting the text from code does
    // not emit editingFinished, so the stored speed is not written back by this.
    speed_combo->setEditText(speed_combo->itemText(link.speed_index == 7 ? 6 : link.speed_index));
    // Only the text is set; the current index of the combo box stays as it was, so code that needs
    // the port has to go by the text.
    port_combo->setEditText(port_combo->itemText(link.port_index));
    recvprogrs->setMinimum(0);
    recvprogrs->setValue(0);
    set_archive_folder(shell().archive_folder);
    load_window_settings(*this);
    load_recent_files();
    // Called by hand, as if the user had clicked, because the three connection panels are stacked
    // and one must be picked before the window is shown. It follows the loading of settings so
    // that it sees the final choice.
    radio_connecttypeClick();
    update_caption();
    // Comes after the settings and the archive folder are in place, so the pages start from them
    // and not from defaults.
    create_pages();
    Timer1->start();
    // Connected only now, so the selection of the first tab and the creation of the pages above
    // cannot call this slot while the window is half built.
    connect(pagecontrol1, &QTabWidget::currentChanged, this, &Tmainform::pagecontrol1Change);
    Timer1->start();
}

} // namespace tavlar
