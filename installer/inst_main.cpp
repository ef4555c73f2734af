/*
 * Runs the installer's window, from the version question to the closing message. prepare() is to
 * be called before the window is used: it fills in the defaults and makes the proposed folder.
 * From then on install_path_ holds the last accepted path, while the field may hold text not yet
 * checked, and created_ remembers the folder levels made for it. A typed path passes through
 * check_folder and take_path, one picked in the chooser goes straight to take_path. The Install
 * button copies these values into an installation job and runs its steps in order. Whatever ends
 * the run goes through closeEvent, which emits closed() once the close is accepted.
 */
#include "inst_main.h"

#include "ui/common/controls.h"
#include "base/installed_key.h"
#include "ui/common/lang_updators.h"
#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "inipath.h"
#include "strings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace installer {

using tavlar::box_kind;
using tavlar::place;
using tavlar::qtext;
using tavlar::show_box;

namespace {
QString from_path(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
std::filesystem::path to_path(const QString& s) { return std::filesystem::path(s.toStdString()); }
} // namespace

// Positions are in pixels and count from the parent's corner: path_edit at 12, 28 inside
// path_frame at 8, 94 stands at 20, 122 in the window. The frames fill the fixed width, 8 + 599 +
// 8 = 615, so a change to one size means adjusting the others.
Tmain_form::Tmain_form(QString source_folder, user_folders folders, std::filesystem::path default_path,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      source_folder_(std::move(source_folder)), folders_(std::move(folders)), default_path_(std::move(default_path)) {
    setObjectName(QStringLiteral("main_form"));
    setFixedSize(615, 297);

    auto* top = place<QFrame>(this, "top_frame", 8, 8, 599, 78);
    top->setFrameShape(QFrame::StyledPanel);
    QFont big = font();
    big.setPixelSize(15);
    des1_label = place<QLabel>(top, "des1_label", 4, 10, 591, 24);
    des2_label = place<QLabel>(top, "des2_label", 4, 42, 591, 24);
    for (QLabel* l : {des1_label, des2_label}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignCenter);
    }

    auto* middle = place<QFrame>(this, "path_frame", 8, 94, 599, 154);
    middle->setFrameShape(QFrame::StyledPanel);
    ipath_label = place<QLabel>(middle, "ipath_label", 12, 8);
    path_edit = place<QLineEdit>(middle, "path_edit", 12, 28, 460, 24);
    sel_path = place<QPushButton>(middle, "sel_path", 484, 27, 103, 26);
    shrtc_label = place<QLabel>(middle, "shrtc_label", 12, 62);
    shortcut_edit = place<QLineEdit>(middle, "shortcut_edit", 12, 82, 460, 24);
    shortcut_place = place<QCheckBox>(middle, "shortcut_place", 12, 118, 460, 24);
    shortcut_place->setChecked(true);

    inst_button = place<QPushButton>(this, "inst_button", 380, 260, 110, 28);
    no_inst = place<QPushButton>(this, "no_inst", 497, 260, 110, 28);

    tavlar::register_caption(this, t_caption);
    tavlar::register_caption(des1_label, t_line1);
    tavlar::register_caption(des2_label, t_line2);
    tavlar::register_caption(ipath_label, t_path_label);
    tavlar::register_caption(shrtc_label, t_shortcut_label);
    tavlar::register_caption(shortcut_place, t_desktop_check);
    tavlar::register_caption(sel_path, t_select);
    tavlar::register_hint(sel_path, t_select_hint);
    tavlar::register_caption(inst_button, t_install);
    tavlar::register_hint(inst_button, t_install_hint);
    tavlar::register_caption(no_inst, t_exit);
    tavlar::register_hint(no_inst, t_exit_hint);

    // The chooser gets this window's check_folder, so folders made for a path typed there land in
    // the same created_ and can be taken away again. The captured this stays valid because the
    // chooser is a child of this window.
    init_path_form = new Tinit_path_form([this](const QString& typed) { return check_folder(typed); }, this);
    init_path_form->setWindowFlag(Qt::Dialog);

    path_edit->installEventFilter(this);
    shortcut_edit->installEventFilter(this);
    // Enter only moves the focus. The FocusOut event that follows makes eventFilter take over the
    // text, so Enter and a click elsewhere share one way of accepting it.
    connect(path_edit, &QLineEdit::returnPressed, sel_path, [this] { sel_path->setFocus(); });
    connect(shortcut_edit, &QLineEdit::returnPressed, sel_path, [this] { sel_path->setFocus(); });
    connect(sel_path, &QPushButton::clicked, this, &Tmain_form::sel_pathClick);
    connect(inst_button, &QPushButton::clicked, this, &Tmain_form::inst_buttonClick);
    connect(no_inst, &QPushButton::clicked, this, &QWidget::close);
}

Tmain_form::~Tmain_form() = default;

bool Tmain_form::prepare() {
    // This question comes before any folder is made, so a No can return without anything to undo.
    // With a registered version of 5 and an own number of 4 the text is t_newer_found, with 4 it
    // is t_same_found, with 3 t_older_found.
    if (auto v = tavlar::settings::registered_version()) {
        const int32_t id = *v > tavlar::settings::installed_version_number    ? t_newer_found
                           : *v == tavlar::settings::installed_version_number ? t_same_found
                                                                              : t_older_found;
        if (show_box(qtext(id), QStringLiteral("Warning"), box_kind::warning, QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
            return false;
    }
    install_path_ = from_path(default_path_);
    shortcut_text_ = qtext(t_shortcut_text);
    path_edit->setText(install_path_);
    shortcut_edit->setText(shortcut_text_);
    created_.create(to_path(install_path_));
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    inst_button->setFocus();
    return true;
}

// Leaving a field is what commits its text. The event is still passed on, because the line edit
// needs its own FocusOut handling.
bool Tmain_form::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == path_edit)
            path_editExit();
        else if (watched == shortcut_edit)
            shortcut_text_ = shortcut_edit->text();
    }
    return QWidget::eventFilter(watched, event);
}

// An existing folder is accepted without a question and is not added to created_, so giving up the
// path later does not touch it. Both the main field and the chooser rely on this result.
bool Tmain_form::check_folder(const QString& typed) {
    const std::filesystem::path folder = tidy_path(to_path(typed));
    if (QFileInfo(from_path(folder)).isDir())
        return true;
    if (show_box(qtext(t_folder_missing) + qtext(t_create_it), qtext(t_folder_missing), box_kind::question,
                 QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return false;
    // The install path keeps its folders until another path is taken: the
    // chooser may still be cancelled, or the new folder fail to be made.
    created_.keep_only_ancestors_of({folder, to_path(install_path_)});
    if (created_.create(folder))
        return true;
    show_box(qtext(t_cannot_create), QStringLiteral("Error"), box_kind::error);
    return false;
}

// Expects a folder that was already checked or picked from a list, as it neither asks nor creates.
// The tidied form goes into both install_path_ and the field, which keeps the two equal for the
// comparison in path_editExit.
void Tmain_form::take_path(const QString& folder) {
    install_path_ = from_path(tidy_path(to_path(folder)));
    // Levels made for a path that is no longer chosen are not kept.
    created_.keep_only_ancestors_of(to_path(install_path_));
    path_edit->setText(install_path_);
}

// Unchanged text returns at once, so merely passing through the field raises no question. Empty
// text, a refused question or a failed creation puts the last accepted path back.
void Tmain_form::path_editExit() {
    const QString typed = path_edit->text();
    if (typed == install_path_)
        return;
    if (!typed.isEmpty() && check_folder(typed))
        take_path(typed);
    else
        path_edit->setText(install_path_);
}

void Tmain_form::sel_pathClick() {
    init_path_form->preset(install_path_);
    if (init_path_form->exec() == QDialog::Accepted)
        take_path(init_path_form->chosen_folder());
    else // folders made in the chooser for a path not taken go again
        created_.keep_only_ancestors_of(to_path(install_path_));
}

// The flag has to be set before close(), since closeEvent reads it to decide whether to ask about
// aborting and to remove the created folders.
void Tmain_form::finish_and_close() {
    finished_ = true;
    close();
}

void Tmain_form::inst_buttonClick() {
    // Read from the field again, so the request has the current text even if no FocusOut came
    // before the click.
    shortcut_text_ = shortcut_edit->text();
    if (show_box(qtext(t_install_question), qtext(t_install_caption), box_kind::question,
                 QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    install_request request;
    request.source_folder = to_path(source_folder_);
    request.install_path = to_path(install_path_);
    request.shortcut_text = shortcut_text_.toStdString();
    request.desktop_shortcut = shortcut_place->isChecked();
    request.langid = tavlar::langid();
    request.folders = folders_;
    // The job records these levels in its manifest, which is how the uninstall program learns
    // which parents of the install path were made here.
    request.created_levels = created_.made();
    installation job(std::move(request));
    // Tested before the first copy, so at this point only the created folders have to be undone.
    if (!job.program_present()) {
        show_box(qtext(t_program_not_found), QStringLiteral("Error"), box_kind::error);
        created_.remove_all();
        finish_and_close();
        return;
    }
    // A returned value means failure. The window stays open and finished_ stays false, so the user
    // can choose another path and press Install again. That builds a new job, which reads the
    // manifest this one saved.
    if (job.copy_files()) {
        const QString why = QString::fromStdString(job.problem());
        show_box(why.isEmpty() ? qtext(t_cannot_copy) : qtext(t_cannot_copy) + QLatin1Char('\n') + why,
                 QStringLiteral("Error"), box_kind::error);
        return;
    }
    // A failed link ends the run before register_program, so the file type, the default
    // application and the settings key are not registered in that case. The copied files stay.
    const std::vector<std::string> link_failures = job.create_shortcuts();
    for (const std::string& message : link_failures)
        show_box(QString::fromStdString(job.problem().empty() ? message : message + "\n" + job.problem()),
                 QStringLiteral("Error"), box_kind::error);
    if (!link_failures.empty()) {
        finish_and_close();
        return;
    }
    if (!job.register_program()) {
        show_box(qtext(t_cannot_register), QStringLiteral("ERROR"), box_kind::error);
        finish_and_close();
        return;
    }
    // Lists the files this run moved out of its way, one per line, as old name and new name, for
    // example "/p/uninst -> /p/uninst.before-surel".
    QString aside;
    for (const manifest_entry& e : job.record().entries)
        if (e.what == manifest_entry::kind::aside)
            aside += QLatin1Char('\n') + QString::fromStdString(e.fields[0] + " -> " + e.fields[1]);
    show_box(aside.isEmpty() ? qtext(t_finished) : qtext(t_finished) + QStringLiteral("\n\n") + qtext(t_set_aside) + aside,
             QStringLiteral("OK"), box_kind::information);
    finish_and_close();
}

// An unfinished run asks first, and a refusal leaves window and folders as they are. After consent
// finished_ is set, so a second close event would not ask again or remove anything.
void Tmain_form::closeEvent(QCloseEvent* event) {
    if (!finished_) {
        if (show_box(qtext(t_abort_question), qtext(t_abort_caption), box_kind::question,
                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            event->ignore();
            return;
        }
        created_.remove_all();
        finished_ = true;
    }
    event->accept();
    emit closed();
}

} // namespace installer
