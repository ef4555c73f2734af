/*
 * Carries a report's plain text to a text file or to paper. Saving goes from the file dialog
 * through write_text, which cuts the text at its line breaks and hands the lines to
 * write_text_file. Printing and previewing both end in print_report_lines, which works on lines
 * and not on the text box, so the selection, the whole box and the preview share one layout.
 * Nothing is kept between calls: boxes, dialogs and printer belong to the caller.
 */
#include "text_output.h"

#include "ui/common/message_box.h"
#include "ui/common/qtext.h"
#include "text_report.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <QTextDocumentFragment>
#include <QPlainTextEdit>

namespace tavlar {

// The families are tried in order; the style hint and fixed pitch steer the substitute when none
// is installed. The pixel size suits the screen only: print_report_lines replaces it with a point
// size.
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
    // Empty parts are kept, so blank report lines survive; "a\n\nb" gives three lines, and an
    // empty text gives one empty line.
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

// An empty result means either that the dialog was cancelled or that writing failed; the failure
// alone has been shown to the user by then.
QString save_text_by_dialog(QFileDialog* dialog, const QString& folder, const QString& text,
                            const QString& proposed) {
    dialog->setDirectory(folder);
    if (!proposed.isEmpty()) dialog->selectFile(proposed);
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
    // Only the last extension goes and the folder is dropped: "data/a.b.arc" proposes "a.b.txt".
    return QFileInfo(QString::fromStdString(archive_file)).completeBaseName() + QStringLiteral(".txt");
}

namespace {

constexpr double report_points = 10.0; // the printed report's size when it fits

double widest_line(const QStringList& lines, const QFontMetricsF& fm) {
    double w = 0.0;
    for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

} // namespace

// Works in two stages: orientation and font size are settled in points before painting starts,
// then the pages are laid out in the printer's own pixels. For example, a widest line needing 960
// points on a page 540 wide upright and 780 wide across turns the page and scales by 780 / 960 =
// 0.81, so the 10-point font becomes about 8 points.
void print_report_lines(QPrinter* printer, const QStringList& lines, const table_heading& heading) {
    printer->setDocName(qtext(500));
    const QPageLayout::Orientation chosen = printer->pageLayout().orientation();
    QFont font = report_font();
    font.setPointSizeF(report_points);
    // Widths in points (1/72 inch), the unit of the page layout.
    auto width_points = [&](QPageLayout::Orientation o) {
        QPageLayout layout = printer->pageLayout();
        layout.setOrientation(o);
        return layout.paintRect(QPageLayout::Point).width();
    };
    // Glyph advances grow with the font size, so the width at 100 pixels, divided by 100 and
    // multiplied by the point size, is the width in points: 7200 pixels give 720 points.
    const double needed = [&] {
        QFont probe = font;
        probe.setPixelSize(100); // measured large, scaled to points
        const QFontMetricsF fm(probe);
        return widest_line(lines, fm) / 100.0 * report_points;
    }();
    QPageLayout::Orientation o = chosen;
    if (needed > width_points(o) && o == QPageLayout::Portrait) o = QPageLayout::Landscape;
    // The upper bound keeps short reports from being enlarged; the lower bound on the divisor
    // avoids dividing by zero when every line is empty.
    const double scale = std::min(1.0, width_points(o) / std::max(needed, 1.0));
    // Set before the painter begins, so that the first page already has this orientation. Each way
    // out below puts the chosen one back.
    printer->setPageOrientation(o);

    QPainter p;
    if (!p.begin(printer)) {
        printer->setPageOrientation(chosen);
        return;
    }
    font.setPointSizeF(report_points * scale * 0.98); // a little room for rounding of the glyph advances
    QFont small = report_font();
    small.setPointSizeF(report_points * 0.8);
    // Metrics taken against the printer give sizes in its pixels, the unit the painter draws in;
    // screen metrics would space the lines wrongly.
    const QFontMetricsF fm(font, printer), footer_fm(small, printer);
    // Moved to start at (0, 0), because the painter's origin is the corner of the printable area
    // and not of the sheet.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution()).translated(
        -printer->pageLayout().paintRectPixels(printer->resolution()).topLeft());
    const double footer = footer_fm.lineSpacing() * 2;
    // At least one line goes on a page, even where the footer takes all the height. With 1000
    // pixels of height, a footer of 20 and lines of 14, a page holds floor(980 / 14) = 70.
    const auto per_page = static_cast<std::size_t>(std::max(1.0, std::floor((page.height() - footer) / fm.lineSpacing())));
    const auto pages = paginate_lines(static_cast<std::size_t>(lines.size()), per_page, heading);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        // The painter's begin has already opened the first page.
        if (n > 0) printer->newPage();
        p.setFont(font);
        // drawText takes the baseline, so the first line starts one ascent down, or its top would
        // be cut off.
        double y = fm.ascent();
        for (const std::size_t i : pages[n]) {
            p.drawText(QPointF(0, y), lines[static_cast<qsizetype>(i)]);
            y += fm.lineSpacing();
        }
        p.setFont(small);
        const QString number = qtext(1959).arg(n + 1).arg(pages.size());
        p.drawText(QRectF(0, page.height() - footer_fm.lineSpacing(), page.width(), footer_fm.lineSpacing()),
                   Qt::AlignRight | Qt::AlignVCenter, number);
    }
    p.end();
    printer->setPageOrientation(chosen);
}

void print_text_box(QPlainTextEdit* box, QPlainTextEdit* selection_box, QPrinter* printer,
                    const table_heading& heading) {
    // The selection is printed when the range says so; the second box keeps
    // a copy of what went out (the clipboard is left alone).
    if (printer->printRange() == QPrinter::Selection) {
        // Taken through the fragment, whose plain text separates lines with '\n'; the cursor's
        // selectedText() would use Unicode paragraph separators and the split would find nothing.
        const QString selected = box->textCursor().selection().toPlainText();
        selection_box->setPlainText(selected);
        // The heading is left empty because its line numbers count from the top of the whole
        // report and would point at the wrong lines of a selection.
        print_report_lines(printer, selected.split(QLatin1Char('\n')), {});
        return;
    }
    print_report_lines(printer, box->toPlainText().split(QLatin1Char('\n')), heading);
}

bool print_by_dialog(QPrintDialog* dialog, QPlainTextEdit* box, QPlainTextEdit* selection_box,
                     const table_heading& heading) {
    // Without this option the dialog does not offer the selection range that print_text_box looks
    // for.
    dialog->setOption(QAbstractPrintDialog::PrintSelection, true);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    print_text_box(box, selection_box, dialog->printer(), heading);
    return true;
}

QWidget* preview_text_box(QWidget* parent, QPrinter* printer, QPlainTextEdit* box, const table_heading& heading) {
    auto* preview = new QPrintPreviewDialog(printer, parent);
    preview->setObjectName(QStringLiteral("print_preview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(qtext(1961));
    // The lines as they are now: a rebuild meanwhile does not change the preview.
    const QStringList lines = box->toPlainText().split(QLatin1Char('\n'));
    // The preview asks for painting whenever it needs its pages again, such as after a change of
    // page setup, and this comes after the function has returned. Lines and heading are therefore
    // captured by value, while the printer is only pointed to and must outlive the dialog.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [lines, heading](QPrinter* target) { print_report_lines(target, lines, heading); });
    preview->open();
    return preview;
}

} // namespace tavlar
