// Excel reports of the held archive, as the main window's "Save as" asks for
// them. They run through the program's exporter once it is installed.
#pragma once

#include <QString>

namespace tavlar {

class Txls_export;

// Installs the exporter the functions below use (nullptr: none).
void set_xls_exporter(Txls_export* exporter);

// Writes the report of type "Belarus" to a workbook file.
void write_belarus_report(const QString& file_name);

// Writes the standard report of the archives chosen in the selection window.
void write_standard_workbook(const QString& file_name);

} // namespace tavlar
