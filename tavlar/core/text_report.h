// Fixed-width text reports: a grid of cell texts framed by "|" and "-" lines
// between the header and footer lines of a template.
#pragma once

#include <string>
#include <vector>

namespace tavlar {

// Rows of cell texts; row 0 holds the column headings.
using text_grid = std::vector<std::vector<std::string>>;

// Widths of the grid's columns: the longest cell text of each, in characters.
std::vector<std::size_t> column_widths(const text_grid& grid);

// The grid as a framed table: top border, headings, separator, rows, bottom border.
std::vector<std::string> framed_table_lines(const text_grid& grid);

// Header lines, the framed grid, footer lines.
std::vector<std::string> text_report_lines(const std::vector<std::string>& header, const text_grid& grid,
                                           const std::vector<std::string>& footer);

// Writes lines as a UTF-8 text file, each ended by a line feed, through a
// temporary file renamed over the target; false with the system's error text
// when the file cannot be written. `durable` waits for the disk (fsync); a
// scratch file the program rewrites at every rebuild does not need it.
bool write_text_file(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                     bool durable = true);

// A chosen file name with the default extension (".txt", with its dot)
// appended when the name holds no "." anywhere, cut to 255 characters.
std::string with_default_extension(const std::string& name, const std::string& extension);

} // namespace tavlar
