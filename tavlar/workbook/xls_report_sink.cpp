/*
 * Picks the sink by the ending of the file name and hands the path to the Excel 5 writer before
 * opening it.
 */
#include "xls_report_sink.h"

#include "xls_report_xlsx.h"

#include <algorithm>
#include <cctype>

namespace tavlar {

void biff5_sink::open(const std::string& path) {
    w_.FileName = path;
    w_.OpenFile();
}

bool is_xlsx_name(const std::string& path) {
    const std::string ext = ".xlsx";
    // Without this check a name of fewer than five characters would start the comparison before
    // the string.
    if (path.size() < ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), path.end() - static_cast<long>(ext.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::unique_ptr<xls_cell_sink> make_cell_sink(TCustomXLSWrite& writer, const std::string& path) {
    if (is_xlsx_name(path)) return std::make_unique<xlsx_sink>(writer);
    return std::make_unique<biff5_sink>(writer);
}

} // namespace tavlar
