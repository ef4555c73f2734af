// Saving and printing the text reports the windows show (report tab and
// abnormal-situations window share these).
#pragma once

#include "print_pages.h"

#include <QString>
#include <QStringList>

#include <string>

class QFileDialog;
class QFont;
class QPrintDialog;
class QPrinter;
class QPlainTextEdit;
class QWidget;

namespace tavlar {

// The fixed-pitch font of the text reports.
QFont report_font();

// Asks for a file in the dialog (starting in `folder`) and writes the text
// there, ".txt" appended when the name holds no dot. The dialog proposes
// `proposed` (none when empty). A file that cannot be written is reported in
// a box. Returns the path written, or empty.
QString save_text_by_dialog(QFileDialog* dialog, const QString& folder, const QString& text,
                            const QString& proposed = {});

// The text file name proposed for a report of an archive file: its name with
// ".txt" instead of its extension; empty when the archive came from no file.
QString text_name_for(const std::string& archive_file);

// Writes text to a file atomically; false (with the reason in `error`) on failure.
bool write_text(const QString& path, const QString& text, QString& error);

// Prints lines of a fixed-width report fitted to the page width: in the
// printer's orientation when the widest line fits, else across the page
// (landscape) and, when it still does not fit, in a smaller font. The
// table's heading repeats on every page that starts among its rows, and each
// page is numbered ("Page 1 of 3"). The printer's orientation is left as it was.
void print_report_lines(QPrinter* printer, const QStringList& lines, const table_heading& heading);

// Prints the whole text box, or, when the printer's range is the selection,
// its selected text (also copied into `selection_box`); the job carries the
// program's report title. The printer makes the copies it was asked for.
void print_text_box(QPlainTextEdit* box, QPlainTextEdit* selection_box, QPrinter* printer,
                    const table_heading& heading);

// Runs the print dialog and prints on OK; true when something was printed.
bool print_by_dialog(QPrintDialog* dialog, QPlainTextEdit* box, QPlainTextEdit* selection_box,
                     const table_heading& heading);

// A print preview of the text box's report over the printer, opened with
// open() (no nested event loop); it goes when closed. Returns the dialog.
QWidget* preview_text_box(QWidget* parent, QPrinter* printer, QPlainTextEdit* box, const table_heading& heading);

} // namespace tavlar
