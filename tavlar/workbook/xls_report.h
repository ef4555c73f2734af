// Excel reports of a held archive, in two styles: the standard workbook (one
// sheet per chosen archive kind with the text report's header lines, table
// and footer lines, plus the abnormal situations) and the fixed-layout report
// of type "Belarus" (a month by days, a day by hours, or a free period by
// days). A file name ending in ".xlsx" gets the same sheets as an Office Open
// XML workbook; any other name an Excel 5 workbook.
//
// Widget-free: the caller passes what the windows hold (choices, periods,
// template, language) in the options and answers the overwrite question
// through a callback; the export may run on a worker thread as long as the
// archive, the template and the writers are left alone meanwhile.
#pragma once

#include "report_builder.h"
#include "xls_write.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlar {

enum class report_type : std::uint8_t; // archive_document.h

// The viewer's text table: the text of an id in a language (0 Russian, 1
// English). The reports quote its texts by id (titles, headings, the
// overwrite question); the viewer and s5tool pass the table's own lookup.
using table_text_fn = std::function<std::string_view(std::int32_t id, std::uint8_t language)>;

// The two workbook writers of the program, set up once and reused.
struct excel_writers {
    TXLSWrite standard; // sheets "Sheet1", "sheet2", "sheet3", "sheet4"; formats 0 and 1
    TXLSWrite belarus;  // sheets "Sheet1", "sheet1"; formats 0 to 7
};

// Creates both writers with their sheets and formats.
std::unique_ptr<excel_writers> create_excel_writers();

// Sets the default font and the font of every cell format of a writer for a
// language: "Arial Cyr" in Russian, "Arial" in English, size 10.
void set_report_fonts(TCustomXLSWrite& writer, language lang);

// Archives that go into a standard workbook (the selection window's boxes).
struct xls_archive_choice {
    bool minute = true;
    bool hour = true;
    bool day = true;
    bool abnormal = true;
};

// Reporting-period types of the display parameters; any other value is a free period.
enum belarus_period_type : int { belarus_free_period = 0, belarus_month = 1, belarus_day = 2 };

// Asked before an existing file is replaced: (question, caption); true for Yes.
using overwrite_question = std::function<bool(const std::string& text, const std::string& caption)>;

struct xls_report_options {
    language lang = language::russian;
    table_text_fn table_text; // required

    // Standard workbook: the archives chosen, the request every view is built
    // from (its kind is the one selected in the main window; each sheet sets
    // its own), and the abnormal-situations view's filter and total.
    xls_archive_choice archives;
    report_request request;
    ns_options abnormal;

    // Report of type "Belarus".
    int period_type = belarus_free_period;
    int month_year = 2000, month = 1;               // month selection
    int day_year = 2000, day_month = 1, day = 1;    // day selection
    double free_start = 0.0, free_end = 0.0;        // free period; whole days are taken
    std::int32_t serial = -1;                       // the device's serial number, -1 when unknown

    // Both: the overwrite question (none: an existing file is replaced) and
    // progress as a fraction 0..1 (called on the exporting thread).
    overwrite_question confirm_overwrite;
    std::function<void(double)> progress;
};

struct xls_report_result {
    bool archive_saved = false; // a workbook was written
    std::string file_name;      // the name used, with the default extension
    // The archive kind the standard workbook exported last and the report
    // type its coupling left: the main window selects both.
    std::optional<archive_kind> last_kind;
    std::optional<report_type> last_type;
    std::string error;                // an internal error the caller shows in an error box
    std::vector<std::string> notices; // what did not fit (rows past the end of a sheet)
};

// The name an export writes to: ".xls" appended when the chosen name holds no
// "." anywhere, cut to 255 characters.
std::string xls_file_name(const std::string& chosen);

// One sheet of the standard workbook: each chosen kind is coupled to the
// report type as the main window couples a chosen kind, in sheet order; a
// changed type takes its period from the period controls of the options.
struct standard_sheet {
    archive_kind kind;
    report_type type;
    report_period period;
};
std::vector<standard_sheet> standard_sheet_plan(const xls_report_options& options);

// The standard workbook of the chosen archives. Failures of the writer and of
// the file system raise xls_error; the older file of that name then stays.
xls_report_result write_standard_workbook(excel_writers& writers, const loaded_archive& archive,
                                          const std::string& chosen_name, const xls_report_options& options);

// The report of type "Belarus" for the options' period type. A month outside
// 1..12 (or a day that does not exist) writes nothing and returns the error
// text; writer failures raise xls_error.
xls_report_result write_belarus_report(excel_writers& writers, const loaded_archive& archive,
                                       const std::string& chosen_name, const xls_report_options& options);

} // namespace tavlar
