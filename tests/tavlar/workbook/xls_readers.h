// Real spreadsheet readers for the workbook tests: programs run without a
// shell with their standard error collected, and what they write back (CSV
// per sheet, the gnumeric workbook's XML) taken apart.
#pragma once

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawnp below
// so that the child runs with the test's own environment, PATH included.
extern char** environ;

namespace tavlar::test {

// The status is the raw value from waitpid, so it must be read through WIFEXITED and WEXITSTATUS
// and not compared with an exit code directly. The error text also carries the time-out note when
// the program was killed.
struct run_result {
    int status = -1;
    std::string err;
};

// Runs a program with an argument list (no shell), collecting its standard
// error; kills it when it runs longer than the time-out.
inline run_result run(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    int pipe_err[2];
    if (pipe(pipe_err) != 0)
        throw std::runtime_error("pipe failed");
    // These actions are carried out in the child, in the order they are added, before the program
    // starts. Standard output is dropped, standard error goes into the pipe, and the child gives
    // up the reading end, which only the parent uses.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_err[0]);
    // The pointers lead into the strings of args, which outlive the call. The list has to end with
    // a null pointer, and args must hold at least the program name, since argv[0] is used to find
    // it.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own copy of the writing end. While it stayed open, read would
    // never report end of file after the child exits, and the loop below would run on until the
    // time-out.
    close(pipe_err[1]);
    // posix_spawnp returns the error number itself, so rc and not errno is turned into text. No
    // child exists on this path, so there is nothing to wait for, but the reading end still has to
    // be closed.
    if (rc != 0) {
        close(pipe_err[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    run_result result;
    // One deadline covers the whole run. A program that keeps writing does not extend its time,
    // because each pass computes what is left anew. The steady clock is not moved by changes to
    // the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast to milliseconds cuts off fractions, so less than one millisecond left counts as
        // expired. The note added to the error text makes a killed run fail any check for silent
        // output.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.err += "\n[killed after the time-out]";
            break;
        }
        pollfd p{pipe_err[0], POLLIN, 0};
        // A poll that times out or is interrupted brings no data. Going back to the top lets the
        // deadline check decide whether to wait again or to kill.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(pipe_err[0], buf, sizeof buf);
        // Zero means that every writing end is closed, normally because the program has ended. A
        // read error ends the collection in the same way.
        if (n <= 0)
            break;
        result.err.append(buf, static_cast<size_t>(n));
    }
    close(pipe_err[0]);
    // Needed after a kill too: it reaps the child, so that no zombie stays behind, and fills in
    // the status, which then tells of a signal and not of an exit.
    waitpid(pid, &result.status, 0);
    return result;
}

// Converts a workbook with ssconvert; the conversion must succeed silently.
inline void convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ssconvert"};
    argv.insert(argv.end(), args.begin(), args.end());
    const run_result r = run(argv, std::chrono::seconds(20));
    // A program killed at the time-out fails here, as WIFEXITED is false for it. These are EXPECT
    // checks, so the calling test goes on and also reports what it finds in the output.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "status " << r.status;
    EXPECT_EQ(r.err, "") << "ssconvert complained";
}

// Reads the bytes unchanged, without line-end translation. A file that cannot be opened gives an
// empty string and no error.
inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Contents of a gzip-compressed file (the reader's own workbook format).
inline std::string read_gzip(const std::string& path) {
    GError* err = nullptr;
    GsfInput* file = gsf_input_stdio_new(path.c_str(), &err);
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path);
    GsfInput* gz = gsf_input_gzip_new(file, &err);
    // The gzip input holds its own reference to the file, so this one can be dropped at once,
    // whether or not the line above succeeded.
    g_object_unref(file);
    if (gz == nullptr)
        throw std::runtime_error("not gzip: " + path);
    std::string out;
    while (const gsf_off_t left = gsf_input_remaining(gz)) {
        // Reads in pieces of at most 65536 bytes: 150000 bytes left are taken as 65536, 65536 and
        // 18928.
        const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, 65536));
        // With a null buffer the library returns a pointer to memory of its own, valid only until
        // the next read, so the bytes are copied out in the same pass.
        const guint8* data = gsf_input_read(gz, n, nullptr);
        if (data == nullptr)
            break;
        out.append(reinterpret_cast<const char*>(data), n);
    }
    g_object_unref(gz);
    return out;
}

using grid = std::vector<std::vector<std::string>>;

// Cells of a CSV text, without empty cells at the end of a row or empty rows at the end.
inline grid parse_csv(const std::string& text) {
    // There is always a current row with a current cell to append to, so the parser starts with
    // one empty cell, and each line feed opens a row with one. The empty row after a final line
    // feed is trimmed at the end.
    grid rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Within quotes commas and line ends belong to the cell, and a doubled quote stands for
        // one. The text "a ""b"", c" with its outer quotes becomes the single cell a "b", c.
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else if (c != '\r') {
            rows.back().back() += c;
        }
    }
    // Only the ends are trimmed, so positions stay true: a,,b keeps its empty middle cell, a,,
    // becomes one cell, and a blank line between filled ones stays as a row without cells.
    for (auto& row : rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Text between the end of the first opening tag that starts with `open` after
// position from, and the next `close`.
inline std::string element_text(const std::string& xml, const std::string& open, const std::string& close,
                         size_t from = 0) {
    const size_t tag = xml.find(open, from);
    // The marker is returned in place of the text, so a failed comparison in a test names the
    // element that was not found.
    if (tag == std::string::npos)
        return "<missing " + open + ">";
    const size_t start = xml.find('>', tag) + 1;
    return xml.substr(start, xml.find(close, start) - start);
}

// Value of an attribute in the text of an opening tag, still escaped, or empty when it is absent.
// The leading space keeps a name from matching the end of a longer one: Row is not found in
// startRow="2".
inline std::string attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    // The 3 counts the space, the equals sign and the opening quote around the name.
    const size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// The text of the n-th sheet (from 0) of the reader's workbook.
inline std::string gnumeric_sheet(const std::string& xml, int sheet) {
    size_t at = 0;
    for (int k = 0; k <= sheet; ++k) {
        // The space after the name keeps longer element names with the same beginning from being
        // counted. Later searches start one character on, or they would find the same sheet again.
        at = xml.find("<gnm:Sheet ", k == 0 ? 0 : at + 1);
        if (at == std::string::npos)
            return "";
    }
    return element_text(xml, "<gnm:Sheet ", "</gnm:Sheet>", at);
}

// The style region of the reader's workbook that covers a cell of a sheet.
inline std::string style_region_of(const std::string& xml, int row, int col, int sheet_index = 0) {
    const std::string sheet = gnumeric_sheet(xml, sheet_index);
    // Rows and columns count from 0, and both ends of a region are inclusive. The first region
    // that covers the cell wins, and its text is returned from its opening tag up to its closing
    // one.
    for (size_t at = sheet.find("<gnm:StyleRegion "); at != std::string::npos;
         at = sheet.find("<gnm:StyleRegion ", at + 1)) {
        const std::string tag = sheet.substr(at, sheet.find('>', at) - at);
        if (std::stoi(attribute(tag, "startRow")) <= row &&
            row <= std::stoi(attribute(tag, "endRow")) &&
            std::stoi(attribute(tag, "startCol")) <= col &&
            col <= std::stoi(attribute(tag, "endCol")))
            return sheet.substr(at, sheet.find("</gnm:StyleRegion>", at) - at);
    }
    return "";
}

// A cell of the reader's workbook: its value type (40 a number, 60 a text;
// empty when there is no cell) and the number format of its style.
struct gnumeric_cell {
    std::string value_type, format;
};
inline gnumeric_cell gnumeric_cell_of(const std::string& xml, int sheet_index, int row, int col) {
    const std::string sheet = gnumeric_sheet(xml, sheet_index);
    // The closing quote after the column number matters: without it a search for column 1 would
    // also find column 12. The key relies on Row and Col being the first attributes, in this
    // order.
    const std::string key = "<gnm:Cell Row=\"" + std::to_string(row) + "\" Col=\"" + std::to_string(col) + "\"";
    const size_t at = sheet.find(key);
    if (at == std::string::npos)
        return {};
    const std::string region = style_region_of(xml, row, col, sheet_index);
    // The region text begins with its own StyleRegion tag, so the space is needed to get past that
    // to the Style element, which carries the format.
    const size_t style = region.find("<gnm:Style ");
    return {attribute(sheet.substr(at, sheet.find('>', at) - at), "ValueType"),
            style == std::string::npos ? "" : attribute(region.substr(style, region.find('>', style) - style), "Format")};
}

// One cell as LibreOffice's flat document holds it: the text it shows and its value type.
struct shown_cell {
    std::string text, type; // type: "float", "date", "time", "string", ... ; empty for no cell
    bool operator==(const shown_cell&) const = default;
};
// The position in rows is the row number in the sheet and the position in a row is the column,
// both from 0. Rows may differ in length, so check the size before indexing.
struct flat_sheet {
    std::string name;
    std::vector<std::vector<shown_cell>> rows;
};

// Resolves the five named entities and numeric references, decimal or hexadecimal, which are
// written as UTF-8. For &#233; the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. An
// unknown entity is dropped.
inline std::string xml_unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        const size_t end = s.find(';', i);
        const std::string e = s.substr(i + 1, end - i - 1);
        if (e == "amp") out += '&';
        else if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (!e.empty() && e[0] == '#') {
            const unsigned long cp = e[1] == 'x' ? std::stoul(e.substr(2), nullptr, 16) : std::stoul(e.substr(1));
            if (cp < 0x80) out += static_cast<char>(cp);
            else if (cp < 0x800) out += static_cast<char>(0xC0 | (cp >> 6)), out += static_cast<char>(0x80 | (cp & 0x3F));
            else out += static_cast<char>(0xE0 | (cp >> 12)), out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i = end;
    }
    return out;
}

// The shown text of a cell's content: paragraphs joined by line feeds, spaces
// and tabs of their elements, other markup left out.
inline std::string flat_cell_text(const std::string& content) {
    std::string out;
    bool first_paragraph = true, in_paragraph = false;
    for (size_t i = 0; i < content.size();) {
        if (content[i] != '<') {
            // Outside a paragraph there is only the document's indentation.
            const size_t next = content.find('<', i);
            if (in_paragraph)
                out += xml_unescape(content.substr(i, next - i));
            i = next == std::string::npos ? content.size() : next;
            continue;
        }
        const size_t close = content.find('>', i);
        const std::string tag = content.substr(i, close - i + 1);
        // The character after the p is checked so that other elements whose names begin with p are
        // not taken for paragraphs.
        if (tag == "<text:p>" || tag.rfind("<text:p ", 0) == 0 || tag.rfind("<text:p/", 0) == 0) {
            // The line feed is written before each paragraph but the first, so empty paragraphs
            // count too: a paragraph "a" followed by an empty one gives "a" and a line feed.
            if (!first_paragraph) out += '\n';
            first_paragraph = false;
            // A self-closing paragraph has no closing tag to end it, so it must not switch the
            // state on, or the indentation after it would be taken for text.
            in_paragraph = tag.rfind("<text:p/", 0) != 0;
        } else if (tag == "</text:p>") {
            in_paragraph = false;
        } else if (tag.rfind("<text:s", 0) == 0) {
            const std::string n = attribute(tag, "text:c");
            out.append(n.empty() ? 1 : std::stoul(n), ' ');
        } else if (tag.rfind("<text:tab", 0) == 0) {
            out += '\t';
        } else if (tag.rfind("<text:line-break", 0) == 0) {
            out += '\n';
        }
        i = close + 1;
    }
    return out;
}

// The sheets of a flat OpenDocument spreadsheet (LibreOffice's "fods"), with
// repeated rows and cells spelt out up to the last one that holds anything.
inline std::vector<flat_sheet> parse_flat_sheets(const std::string& xml) {
    std::vector<flat_sheet> sheets;
    for (size_t t = xml.find("<table:table "); t != std::string::npos; t = xml.find("<table:table ", t + 1)) {
        const size_t t_end = xml.find("</table:table>", t);
        flat_sheet sheet;
        sheet.name = xml_unescape(attribute(xml.substr(t, xml.find('>', t) - t), "table:name"));
        // Empty rows are only counted here and added once a filled row follows. Those at the end
        // of the sheet, whose repeat count can be very large, are thus never stored.
        size_t pending_empty = 0;
        for (size_t r = xml.find("<table:table-row", t); r != std::string::npos && r < t_end;
             r = xml.find("<table:table-row", r + 1)) {
            const size_t r_tag_end = xml.find('>', r);
            const std::string r_tag = xml.substr(r, r_tag_end - r);
            const std::string rep = attribute(r_tag, "table:number-rows-repeated");
            const size_t times = rep.empty() ? 1 : std::stoul(rep);
            std::vector<shown_cell> row;
            // A self-closing row ends with its own tag, so the cell loop does not run for it and
            // it counts as empty.
            const size_t r_end = r_tag.back() == '/' ? r_tag_end : xml.find("</table:table-row>", r);
            size_t pending_cells = 0;
            for (size_t c = xml.find("<table:", r_tag_end); c != std::string::npos && c < r_end;) {
                const size_t c_tag_end = xml.find('>', c);
                const std::string c_tag = xml.substr(c, c_tag_end - c);
                const bool cell = c_tag.rfind("<table:table-cell", 0) == 0 || c_tag.rfind("<table:covered-table-cell", 0) == 0;
                // Other table elements within the row are stepped over.
                if (!cell) {
                    c = xml.find("<table:", c_tag_end);
                    continue;
                }
                const std::string crep = attribute(c_tag, "table:number-columns-repeated");
                const size_t n = crep.empty() ? 1 : std::stoul(crep);
                shown_cell value;
                size_t next = c_tag_end + 1;
                if (c_tag.back() != '/') {
                    // A cell covered by a merged one has its own closing tag. Looking for the
                    // ordinary one would run on into a later cell.
                    const size_t end = xml.find(c_tag.rfind("<table:covered", 0) == 0 ? "</table:covered-table-cell>"
                                                                                      : "</table:table-cell>",
                                                c_tag_end);
                    value.text = flat_cell_text(xml.substr(c_tag_end + 1, end - c_tag_end - 1));
                    next = end;
                }
                value.type = attribute(c_tag, "office:value-type");
                // A cell that has neither type nor text, such as one that only carries a style, is
                // a gap. Gaps are held back like the empty rows: A, a gap repeated 2 times, B and
                // a gap repeated 1000 times give four cells.
                if (value.type.empty() && value.text.empty()) {
                    pending_cells += n;
                } else {
                    row.resize(row.size() + pending_cells);
                    pending_cells = 0;
                    for (size_t k = 0; k < n; ++k)
                        row.push_back(value);
                }
                c = xml.find("<table:", next + 1);
            }
            if (row.empty()) {
                pending_empty += times;
                continue;
            }
            // The held-back rows go in first, as rows without cells, so that this row lands at its
            // true index.
            sheet.rows.resize(sheet.rows.size() + pending_empty);
            pending_empty = 0;
            for (size_t k = 0; k < times; ++k)
                sheet.rows.push_back(row);
        }
        sheets.push_back(std::move(sheet));
        t = t_end;
    }
    return sheets;
}

// Takes the text that style_region_of returns. Each side must have Style="1" as its first
// attribute; a missing side, another style or an empty region gives false.
inline bool has_four_thin_borders(const std::string& region) {
    for (const char* side : {"Top", "Bottom", "Left", "Right"})
        if (region.find(std::string("<gnm:") + side + " Style=\"1\"") == std::string::npos)
            return false;
    return true;
}

} // namespace tavlar::test
