// Saving and printing the text reports the windows show (report tab and
// abnormal-situations window share these).
#pragma once

#include <QString>

#include <string>

class QFileDialog;
class QFont;
class QPrintDialog;
class QPrinter;
class QPlainTextEdit;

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

// Prints the whole text box, or, when the printer's range is the selection,
// its selected text (also copied into `selection_box`); the job carries the
// program's report title. The printer makes the copies it was asked for.
void print_text_box(QPlainTextEdit* box, QPlainTextEdit* selection_box, QPrinter* printer);

// Runs the print dialog and prints on OK; true when something was printed.
bool print_by_dialog(QPrintDialog* dialog, QPlainTextEdit* box, QPlainTextEdit* selection_box);

} // namespace tavlar
