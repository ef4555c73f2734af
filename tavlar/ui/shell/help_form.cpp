#include "help_form.h"

#include "ui/common/shell_state.h"

#include <QDir>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tavlar {

Thelp_form::Thelp_form(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("help_form"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    resize(720, 560);
    help_browser = new QTextBrowser(this);
    help_browser->setObjectName(QStringLiteral("help_browser"));
    help_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(help_browser);
}

QString help_file_path(const QString& file_name) {
    const QDir folder(shell().program_folder);
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(file_name, Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

void Thelp_form::follow_language(const QString& file_name) {
    if (isVisible())
        show_topic(file_name, context_);
}

void Thelp_form::show_topic(const QString& file_name, int context) {
    context_ = context;
    const QString path = help_file_path(file_name);
    if (path.isEmpty()) {
        help_browser->setHtml(QStringLiteral("<p>Help file not found: %1</p>")
                                  .arg((shell().program_folder + file_name).toHtmlEscaped()));
    } else {
        QUrl url = QUrl::fromLocalFile(path);
        url.setFragment(QStringLiteral("context-%1").arg(context));
        help_browser->setSource(url);
        setWindowTitle(help_browser->documentTitle());
    }
    show();
    raise();
    activateWindow();
}

void show_help(const QString& file_name, int context) {
    app_windows_t& w = app_windows();
    if (!w.help_form)
        w.help_form = new Thelp_form(nullptr);
    w.help_form->show_topic(file_name, context);
}

} // namespace tavlar
