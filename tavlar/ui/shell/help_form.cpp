/*
 * Shows help files in a text browser, where a topic is an anchor named "context-" plus its number.
 * show_help() reuses one window and passes the topic to show_topic(), which remembers it in
 * context_ and has load() open the file at that anchor. follow_language() goes through load() as
 * well, but first takes the anchor nearest the top of the view, so that the reader keeps the place
 * in the other file. The browser's own history drives the back and forward buttons, and
 * find_next() searches the loaded document.
 */
#include "help_form.h"

#include "ui/common/lang_updators.h"
#include "ui/common/qtext.h"
#include "ui/common/shell_state.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tavlar {

Thelp_form::Thelp_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("help_form"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    resize(720, 560);
    help_browser = new QTextBrowser(this);
    help_browser->setObjectName(QStringLiteral("help_browser"));
    // Links that lead out of the help open in the desktop's program for them, not in this browser.
    help_browser->setOpenExternalLinks(true);

    back_button = new QToolButton(this);
    back_button->setObjectName(QStringLiteral("back_button"));
    back_button->setArrowType(Qt::LeftArrow);
    back_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Disabled until the browser reports a page to go back to; the backwardAvailable connection
    // below switches it from then on.
    back_button->setEnabled(false);
    forward_button = new QToolButton(this);
    forward_button->setObjectName(QStringLiteral("forward_button"));
    forward_button->setArrowType(Qt::RightArrow);
    forward_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    forward_button->setEnabled(false);
    find_label = new QLabel(this);
    find_label->setObjectName(QStringLiteral("find_label"));
    find_edit = new QLineEdit(this);
    find_edit->setObjectName(QStringLiteral("find_edit"));
    find_edit->setClearButtonEnabled(true);
    find_label->setBuddy(find_edit);
    not_found_label = new QLabel(this);
    not_found_label->setObjectName(QStringLiteral("not_found_label"));
    not_found_label->hide();

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 0);
    bar->addWidget(back_button);
    bar->addWidget(forward_button);
    bar->addSpacing(12);
    bar->addWidget(find_label);
    bar->addWidget(find_edit, 1);
    bar->addWidget(not_found_label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(help_browser, 1);

    connect(back_button, &QToolButton::clicked, help_browser, &QTextBrowser::backward);
    connect(forward_button, &QToolButton::clicked, help_browser, &QTextBrowser::forward);
    connect(help_browser, &QTextBrowser::backwardAvailable, back_button, &QToolButton::setEnabled);
    connect(help_browser, &QTextBrowser::forwardAvailable, forward_button, &QToolButton::setEnabled);
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    connect(back, &QShortcut::activated, help_browser, &QTextBrowser::backward);
    auto* forward = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this);
    connect(forward, &QShortcut::activated, help_browser, &QTextBrowser::forward);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        find_edit->setFocus(Qt::ShortcutFocusReason);
        find_edit->selectAll();
    });
    connect(find_edit, &QLineEdit::returnPressed, this, &Thelp_form::find_next);
    // The "not found" note belongs to the text last searched for, so an edit removes it.
    connect(find_edit, &QLineEdit::textChanged, not_found_label, &QLabel::hide);

    register_window_refresh(this, [this] { set_texts(); });
    set_texts();
}

// The window title is not set here: load() takes it from the document, which has its own language.
void Thelp_form::set_texts() {
    back_button->setText(qtext(1955));
    forward_button->setText(qtext(1956));
    find_label->setText(qtext(1957));
    not_found_label->setText(qtext(1958));
}

// Compares names without regard to case, so "Help.htm" finds "help.htm" on a case-sensitive file
// system too, and returns the path as spelled on disk. Subfolders are not searched; no match gives
// an empty string.
QString help_file_path(const QString& file_name) {
    const QDir folder(shell().program_folder);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(file_name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

namespace {

// Looks at each block's own format as well as its text fragments, because an empty anchor has no
// text and would be missed in the fragments alone.
bool has_anchor(const QTextDocument& doc, const QString& name) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.charFormat().anchorNames().contains(name)) return true;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(name)) return true;
    }
    return false;
}

} // namespace

// Searches onward from the cursor. A match becomes the selection, so pressing Enter again moves to
// the next one. An empty text returns false and leaves the note as it is.
bool Thelp_form::find_next() {
    const QString text = find_edit->text();
    if (text.isEmpty()) return false;
    bool found = help_browser->find(text);
    if (!found) {
        // Past the last match: once more from the top.
        QTextCursor top = help_browser->textCursor();
        // textCursor() returns a copy, so moving it has no effect on the browser until
        // setTextCursor() hands it back.
        top.movePosition(QTextCursor::Start);
        help_browser->setTextCursor(top);
        found = help_browser->find(text);
    }
    not_found_label->setVisible(!found);
    return found;
}

QString Thelp_form::anchor_at_top() const {
    // The last anchor of the blocks that start above the top of the shown
    // part (a few pixels of slack: scrolling to an anchor leaves a margin).
    const QTextDocument* doc = help_browser->document();
    // With the scroll bar at 300 the limit is 304: a block starting at 304 still counts, one at
    // 305 ends the search.
    const double top = help_browser->verticalScrollBar()->value() + 4;
    QString last;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (doc->documentLayout()->blockBoundingRect(b).top() > top) break;
        // An empty anchor ("<a name=...></a>") is held by the block's own character format.
        if (const QStringList names = b.charFormat().anchorNames(); !names.isEmpty()) last = names.last();
        // Read after the block's own format, so an anchor inside the text replaces one held by the
        // block itself.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QStringList names = it.fragment().charFormat().anchorNames();
            if (!names.isEmpty()) last = names.last();
        }
    }
    return last;
}

// A hidden window is left alone, since show_topic() loads the file it is given anyway. The anchor
// has to be read before load() replaces the document it is taken from.
void Thelp_form::follow_language(const QString& file_name) {
    if (!isVisible()) return;
    const QString anchor = anchor_at_top();
    load(file_name, anchor.isEmpty() ? QStringLiteral("context-%1").arg(context_) : anchor);
}

void Thelp_form::load(const QString& file_name, const QString& anchor) {
    const QString path = help_file_path(file_name);
    if (path.isEmpty()) {
        // The path is escaped because it goes into HTML, where a "<" or "&" in a folder name would
        // be read as markup.
        help_browser->setHtml(QStringLiteral("<p>%1</p>")
                                  .arg(qtext(1962).arg(shell().program_folder + file_name).toHtmlEscaped()));
        return;
    }
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(anchor);
    help_browser->setSource(url);
    // An anchor the other file lacks leaves the reader at the context instead.
    if (!anchor.startsWith(QStringLiteral("context-")) && !has_anchor(*help_browser->document(), anchor)) {
        url.setFragment(QStringLiteral("context-%1").arg(context_));
        help_browser->setSource(url);
    }
    setWindowTitle(help_browser->documentTitle());
}

void Thelp_form::show_topic(const QString& file_name, int context) {
    // Set before load(), which falls back to context_ when an anchor is missing.
    context_ = context;
    load(file_name, QStringLiteral("context-%1").arg(context));
    show();
    raise();
    activateWindow();
}

// The first call creates the window without a parent and keeps it in app_windows(); later calls
// find it there and just change the topic.
void show_help(const QString& file_name, int context) {
    app_windows_t& w = app_windows();
    if (!w.help_form)
        w.help_form = new Thelp_form(nullptr);
    w.help_form->show_topic(file_name, context);
}

} // namespace tavlar
