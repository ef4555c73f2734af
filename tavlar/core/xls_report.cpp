/*
 * Prepares the Excel report writers and the start of an export. The writers get their sheets and
 * formats first; an export then settles the file name, asks before overwriting, sets the fonts and
 * hands the name back to the caller. No workbook is written here.
 */
#include "xls_report.h"

#include "text_report.h"
#include "xls_report_common.h"
#include "xls_report_texts.h"

#include <filesystem>

namespace tavlar {

std::unique_ptr<excel_writers> create_excel_writers() {
    auto w = std::make_unique<excel_writers>();
    w->standard.Sheets = {"Sheet1", "sheet2", "sheet3", "sheet4"};
    for (int k = 0; k < 2; ++k) w->standard.Formats.Add();
    w->belarus.Sheets = {"Sheet1", "sheet1"};
    for (int k = 0; k < 8; ++k) w->belarus.Formats.Add();
    return w;
}

// Reaches just the formats already added, so it has to run after the writer's formats are in
// place.
void set_report_fonts(TCustomXLSWrite& writer, language lang) {
    const char* name = lang == language::english ? "Arial" : "Arial Cyr";
    writer.Font.Name = name;
    writer.Font.Size = 10;
    for (int k = 0; k < writer.Formats.Count(); ++k) {
        writer.Formats[k].Font.Name = name;
        writer.Formats[k].Font.Size = 10;
    }
}

std::string xls_file_name(const std::string& chosen) { return with_default_extension(chosen, ".xls"); }

std::optional<std::string> xls_export_start(TCustomXLSWrite& writer, const std::string& chosen_name,
                                            const xls_report_options& options) {
    std::string name = xls_file_name(chosen_name);
    std::error_code ec;
    // With no confirm_overwrite callback, an existing file passes without a question.
    if (std::filesystem::exists(name, ec) && options.confirm_overwrite &&
        !options.confirm_overwrite(xls_report_text(323, options.lang), "Warning"))
        return std::nullopt;
    set_report_fonts(writer, options.lang);
    return name;
}

} // namespace tavlar
