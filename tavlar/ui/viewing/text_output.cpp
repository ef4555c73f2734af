#include "text_output.h"

#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "text_report.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocumentFragment>
#include <QPlainTextEdit>

namespace tavlar {

QFont report_font() {
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPixelSize(13);
    return f;
}

bool write_text(const QString& path, const QString& text, QString& error) {
    std::vector<std::string> lines;
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (const QString& line : parts)
        lines.push_back(line.toStdString());
    std::string why;
    if (!write_text_file(path.toStdString(), lines, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

QString save_text_by_dialog(QFileDialog* dialog, const QString& folder, const QString& text,
                            const QString& proposed) {
    dialog->setDirectory(folder);
    dialog->selectFile(proposed);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString path = QString::fromStdString(
        with_default_extension(dialog->selectedFiles().first().toStdString(), ".txt"));
    QString error;
    if (!write_text(path, text, error)) {
        show_box(path + QStringLiteral("\n") + error, QStringLiteral("Error"), box_kind::error);
        return {};
    }
    return path;
}

QString text_name_for(const std::string& archive_file) {
    if (archive_file.empty())
        return {};
    return QFileInfo(QString::fromStdString(archive_file)).completeBaseName() + QStringLiteral(".txt");
}

void print_text_box(QPlainTextEdit* box, QPlainTextEdit* selection_box, QPrinter* printer) {
    printer->setDocName(qtext(500));
    // The text box prints its own selection when the range says so; the
    // second box keeps a copy of what went out (the clipboard is left alone).
    if (printer->printRange() == QPrinter::Selection)
        selection_box->setPlainText(box->textCursor().selection().toPlainText());
    box->print(printer);
}

bool print_by_dialog(QPrintDialog* dialog, QPlainTextEdit* box, QPlainTextEdit* selection_box) {
    dialog->setOption(QAbstractPrintDialog::PrintSelection, true);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    print_text_box(box, selection_box, dialog->printer());
    return true;
}

} // namespace tavlar
