/*
 * Lays out a grid as a framed text table between header and footer lines, and writes lines to a
 * file. Column widths are measured in characters over all rows first, so that each row can then be
 * padded to the same frame. Writing goes through a temporary file that gets its final name only
 * after every step has succeeded.
 */
#include "text_report.h"

#include "text_codec.h"

#include <surel_files/archive_name.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tavlar {

std::vector<std::size_t> column_widths(const text_grid& grid) {
    std::vector<std::size_t> widths;
    for (const auto& row : grid) {
        // Rows may differ in length; the longest one sets the number of columns.
        if (row.size() > widths.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], utf8_length(row[c]));
    }
    return widths;
}

std::vector<std::string> framed_table_lines(const text_grid& grid) {
    const std::vector<std::size_t> widths = column_widths(grid);
    std::string border = "|";
    // One more than the width, for the blank after the text: widths 3 and 5 give "|----|------|".
    for (std::size_t w : widths) border += std::string(w + 1, '-') + "|";
    auto row_line = [&](const std::vector<std::string>& row) {
        std::string line = "|";
        // Runs over all columns, not just the row's own cells, so a short row is filled with blank
        // cells.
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

bool write_text_file(const std::string& path, const std::vector<std::string>& lines, std::string& error,
                     bool durable) {
    // Written beside the target and renamed over it, so a failed write never
    // leaves a cut file under the target's name.
    std::string temp = path + ".XXXXXX";
    // Replaces the X characters in temp, so temp holds the real file name from here on.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string text;
    for (const std::string& line : lines) text.append(line).push_back('\n');
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (ok && left > 0) {
        // A write may take only part of the data, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // mkstemp creates the file readable by its owner alone, hence the mode change. The sync has to
    // come before the rename, so the target's name does not get data that is not yet on disk.
    ok = ok && ::fchmod(fd, 0644) == 0 && (!durable || ::fsync(fd) == 0);
    if (!ok) error = std::strerror(errno);
    // Closed in every case, but a failure here is reported only if no earlier error is already
    // stored.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string with_default_extension(const std::string& name, const std::string& extension) {
    return utf8_cut(surel::files::with_default_extension(name, extension), 255);
}

} // namespace tavlar
