/*
 * Sets up the two reusable workbook writers and does the work that precedes an export. The start
 * step settles the file name, asks about an existing file and only then gives the writer its fonts
 * for the chosen language. Texts come from the caller's lookup function, by id, in the report's
 * language or in English.
 */
#include "xls_report.h"

#include "text_report.h"
#include "xls_report_common.h"

#include <filesystem>
#include <stdexcept>

namespace tavlar {

std::unique_ptr<excel_writers> create_excel_writers() {
    auto w = std::make_unique<excel_writers>();
    w->standard.Sheets = {"Sheet1", "sheet2", "sheet3", "sheet4"};
    for (int k = 0; k < 2; ++k) w->standard.Formats.Add();
    w->belarus.Sheets = {"Sheet1", "sheet1"};
    for (int k = 0; k < 8; ++k) w->belarus.Formats.Add();
    return w;
}

void set_report_fonts(TCustomXLSWrite& writer, language lang) {
    const char* name = lang == language::english ? "Arial" : "Arial Cyr";
    writer.Font.Name = name;
    writer.Font.Size = 10;
    // Covers only the formats present now, so they must be added before this call.
    for (int k = 0; k < writer.Formats.Count(); ++k) {
        writer.Formats[k].Font.Name = name;
        writer.Formats[k].Font.Size = 10;
    }
}

namespace {

std::string table_text(const xls_report_options& options, int id, language lang) {
    if (!options.table_text) throw std::invalid_argument("Excel report options without the text table");
    return std::string(options.table_text(id, lang == language::english ? 1 : 0));
}

} // namespace

std::string report_text(const xls_report_options& options, int id) { return table_text(options, id, options.lang); }

std::string english_text(const xls_report_options& options, int id) {
    return table_text(options, id, language::english);
}

std::string xls_file_name(const std::string& chosen) { return with_default_extension(chosen, ".xls"); }

std::optional<std::string> xls_export_start(TCustomXLSWrite& writer, const std::string& chosen_name,
                                            const xls_report_options& options) {
    std::string name = xls_file_name(chosen_name);
    std::error_code ec;
    // The error code overload does not throw; a failed check counts as no file and asks nothing. A
    // refusal returns before the writer is touched.
    if (std::filesystem::exists(name, ec) && options.confirm_overwrite &&
        !options.confirm_overwrite(report_text(options, 323), "Warning"))
        return std::nullopt;
    set_report_fonts(writer, options.lang);
    return name;
}

} // namespace tavlar
