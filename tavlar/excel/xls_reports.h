// Excel reports of the held archive.
#pragma once

#include <QString>

namespace tavlar {

// Writes the report of type "Belarus" to a workbook file.
void write_belarus_report(const QString& file_name);

// Writes the standard report of the archives chosen in the selection window.
void write_standard_workbook(const QString& file_name);

} // namespace tavlar
