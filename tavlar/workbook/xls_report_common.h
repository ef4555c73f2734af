// What both Excel report styles share: the start of an export and one sheet's
// rows kept within the sheet.
#pragma once

#include "xls_report.h"
#include "xls_report_sink.h"

#include <optional>
#include <string>

namespace tavlar {

// A text of the viewer's table in the export's language; fails when the
// options carry no table.
std::string report_text(const xls_report_options& options, int id);

// The same text in English whatever the export's language.
std::string english_text(const xls_report_options& options, int id);

// File name with the default extension; nothing when the file exists and the
// overwrite question is answered No. Sets the writer's fonts for the language.
std::optional<std::string> xls_export_start(TCustomXLSWrite& writer, const std::string& chosen_name,
                                            const xls_report_options& options);

// Opens the sink on the file, runs write, closes it; a failure abandons the
// file (the older one stays) and goes on.
template <class Write> void write_workbook(xls_cell_sink& sink, const std::string& path, Write&& write) {
    sink.open(path);
    try {
        write();
        sink.close();
    } catch (...) {
        sink.abandon();
        throw;
    }
}

} // namespace tavlar
