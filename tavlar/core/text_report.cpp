#include "text_report.h"

#include "text_codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tavlar {

std::vector<std::size_t> column_widths(const text_grid& grid) {
    std::vector<std::size_t> widths;
    for (const auto& row : grid) {
        if (row.size() > widths.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], utf8_length(row[c]));
    }
    return widths;
}

std::vector<std::string> framed_table_lines(const text_grid& grid) {
    const std::vector<std::size_t> widths = column_widths(grid);
    std::string border = "|";
    for (std::size_t w : widths) border += std::string(w + 1, '-') + "|";
    auto row_line = [&](const std::vector<std::string>& row) {
        std::string line = "|";
        for (std::size_t c = 0; c < widths.size(); ++c)
            line += utf8_pad_right(c < row.size() ? row[c] : std::string(), widths[c] + 1) + "|";
        return line;
    };
    std::vector<std::string> lines;
    lines.push_back(border);
    if (!grid.empty()) lines.push_back(row_line(grid[0]));
    lines.push_back(border);
    for (std::size_t r = 1; r < grid.size(); ++r) lines.push_back(row_line(grid[r]));
    lines.push_back(border);
    return lines;
}

std::vector<std::string> text_report_lines(const std::vector<std::string>& header, const text_grid& grid,
                                           const std::vector<std::string>& footer) {
    std::vector<std::string> lines = header;
    const std::vector<std::string> table = framed_table_lines(grid);
    lines.insert(lines.end(), table.begin(), table.end());
    lines.insert(lines.end(), footer.begin(), footer.end());
    return lines;
}

bool write_text_file(const std::string& path, const std::vector<std::string>& lines, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string with_default_extension(const std::string& name, const std::string& extension) {
    const std::string full = name.find('.') == std::string::npos ? name + extension : name;
    return utf8_cut(full, 255);
}

} // namespace tavlar
