// Workbooks read back by a real spreadsheet reader (gnumeric's ssconvert):
// texts per sheet, sheet names, column widths and borders, the code page
// decisions, and nothing printed on the reader's standard error (it exits 0
// even for a damaged workbook, so its complaints are the signal).
#include "xls_test_files.h"
#include "xls_write.h"

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavlar {
namespace {

using test::scratch_dir;

// The status is the raw value from waitpid, to be read with WIFEXITED and WEXITSTATUS. The text in
// err may end with the note about the time-out.
struct run_result {
    int status = -1;
    std::string err;
};

// Runs a program with an argument list (no shell), collecting its standard
// error; kills it when it runs longer than the time-out.
run_result run(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    int pipe_err[2];
    if (pipe(pipe_err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child performs these actions in the order they were added: standard error becomes the
    // write end of the pipe, then the read end, which only the parent uses, is closed.
    posix_spawn_file_actions_adddup2(&actions, pipe_err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_err[0]);
    // The pointers refer to the strings in args, which live until the call returns. The list must
    // end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is looked up in PATH. The call returns the error number itself, which is why the
    // message below uses rc and not errno.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end. While it stayed open, read could never
    // report the end of the output, and each run would last until the time-out.
    close(pipe_err[1]);
    if (rc != 0) {
        close(pipe_err[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    run_result result;
    // The deadline covers the whole run, so a program that keeps printing cannot extend it. The
    // steady clock is not moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.err += "\n[killed after the time-out]";
            break;
        }
        pollfd p{pipe_err[0], POLLIN, 0};
        // A wait that ran out or was interrupted goes back to the top, where the remaining time is
        // worked out again and the deadline is tested.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(pipe_err[0], buf, sizeof buf);
        // Zero means that the last write end was closed, as happens when the child exits.
        if (n <= 0)
            break;
        result.err.append(buf, static_cast<size_t>(n));
    }
    close(pipe_err[0]);
    // The child is collected after a kill too, so it leaves no zombie. Its status then names a
    // signal, and the exit check in convert fails.
    waitpid(pid, &result.status, 0);
    return result;
}

// Converts a workbook with ssconvert; the conversion must succeed silently.
void convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ssconvert"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The exit status and the error text are checked separately, because a damaged workbook shows
    // only in the text.
    const run_result r = run(argv, std::chrono::seconds(20));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "status " << r.status;
    EXPECT_EQ(r.err, "") << "ssconvert complained";
}

// A file that cannot be opened gives an empty string.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Contents of a gzip-compressed file (the reader's own workbook format).
std::string read_gzip(const std::string& path) {
    GError* err = nullptr;
    GsfInput* file = gsf_input_stdio_new(path.c_str(), &err);
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path);
    GsfInput* gz = gsf_input_gzip_new(file, &err);
    // The gzip stream holds its own reference to the file, so this one is dropped at once, before
    // the check that may throw.
    g_object_unref(file);
    if (gz == nullptr)
        throw std::runtime_error("not gzip: " + path);
    std::string out;
    // Reads blocks of at most 64 KiB. With a null buffer the library returns memory of its own
    // that is valid until the next read, so each block is copied straight away.
    while (const gsf_off_t left = gsf_input_remaining(gz)) {
        const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, 65536));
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
grid parse_csv(const std::string& text) {
    // One row with one empty cell exists from the start, so the first character has a place to go.
    // A newline at the end of the text opens an extra row, which the trimming at the end removes.
    grid rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one character and the second is skipped:
            // "a""b" gives a"b. Commas and line breaks inside quotes are plain text.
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
    // A row of empty cells shrinks to an empty row but keeps its place between others, so the row
    // numbers still match the sheet.
    for (auto& row : rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Text between the end of the first opening tag that starts with `open` after
// position from, and the next `close`.
std::string element_text(const std::string& xml, const std::string& open, const std::string& close,
                         size_t from = 0) {
    // The marker names the missing element, so a failed comparison prints what was sought.
    const size_t tag = xml.find(open, from);
    if (tag == std::string::npos)
        return "<missing " + open + ">";
    // Going on to the closing bracket skips the attributes, so callers give only the beginning of
    // the tag.
    const size_t start = xml.find('>', tag) + 1;
    return xml.substr(start, xml.find(close, start) - start);
}

std::string attribute(const std::string& tag, const std::string& name) {
    // The leading space makes the whole name match: "Row" is not found inside "startRow". The 3
    // below counts that space, the equals sign and the opening quote. A missing attribute gives an
    // empty string, on which std::stoi and std::stod throw.
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// The style region of the reader's workbook that covers a cell of the first sheet.
std::string style_region_of(const std::string& xml, int row, int col) {
    // The space at the end of the search text keeps the enclosing "<gnm:Sheets>" element from
    // matching.
    const std::string sheet = element_text(xml, "<gnm:Sheet ", "</gnm:Sheet>");
    for (size_t at = sheet.find("<gnm:StyleRegion "); at != std::string::npos;
         at = sheet.find("<gnm:StyleRegion ", at + 1)) {
        const std::string tag = sheet.substr(at, sheet.find('>', at) - at);
        // Both ends of a region are inclusive, and rows and columns count from 0.
        if (std::stoi(attribute(tag, "startRow")) <= row &&
            row <= std::stoi(attribute(tag, "endRow")) &&
            std::stoi(attribute(tag, "startCol")) <= col &&
            col <= std::stoi(attribute(tag, "endCol")))
            return sheet.substr(at, sheet.find("</gnm:StyleRegion>", at) - at);
    }
    return "";
}

// Style 1 is required on each of the four sides; a side that is absent or drawn in another style
// makes the answer false.
bool has_four_thin_borders(const std::string& region) {
    for (const char* side : {"Top", "Bottom", "Left", "Right"})
        if (region.find(std::string("<gnm:") + side + " Style=\"1\"") == std::string::npos)
            return false;
    return true;
}

TEST(XlsRoundTrip, RealReaderSeesSheetsTextsWidthsAndBorders) {
    scratch_dir dir;
    TXLSWrite w;
    w.Sheets = {"Archive 1", "Архив 2", "Sheet3", "Sheet4"};
    // The last argument of the write calls is an index into Formats: this plain format is 0 and
    // the framed one below is 1.
    w.Formats.Add();
    TCellFormat& framed = w.Formats.Add();
    framed.Font.Name = "Arial Cyr";
    framed.Border = {TCellBorder::cbLeft, TCellBorder::cbTop, TCellBorder::cbRight,
                     TCellBorder::cbBottom};
    w.FileName = dir.file("report.xls");
    w.OpenFile();
    // Widths first: the reader applies a column's format to cells written before it.
    w.SetColumnWidth(1, 3, 3000, -1);
    w.SetColumnWidth(4, 5, 4000, -1);
    // The write calls take the column first and then the row, so this text lands in row 0, column
    // 1. The style checks further down take the row first.
    w.WriteText(1, 0, "Отчет о работе прибора № 1000 за январь 2008 года", 0);
    w.WriteBlank(0, 2, 1);
    w.WriteText(1, 2, "Показания", 1);
    w.WriteText(2, 2, "Consumption, m3", 1);
    w.WriteText(0, 3, "Mixed: Итого \"всего\", total", 0);
    w.WriteText(4, 3, "12.50", -1);
    w.WriteBlank(5, 4, 1);
    // Only the first two of the four sheets get cells; the other two must still come back, empty.
    w.NextSheet();
    w.WriteText(0, 0, "Latin only", 0);
    w.WriteText(0, 1, "Кириллица ёЁ", 0);
    w.WriteText(2, 1, "a漢b", 0); // outside the code page: one "?"
    w.CloseFile();

    // With -S the reader writes one file per sheet and puts the sheet's number, from 0, in place
    // of %n.
    convert({"-S", w.FileName, dir.file("sheet_%n.csv")});
    const grid expected[] = {
        {{"", "Отчет о работе прибора № 1000 за январь 2008 года"},
         {},
         {"", "Показания", "Consumption, m3"},
         {"Mixed: Итого \"всего\", total", "", "", "", "12.50"}},
        {{"Latin only"}, {"Кириллица ёЁ", "", "a?b"}},
        {},
        {},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(parse_csv(read_text(dir.file("sheet_" + std::to_string(i) + ".csv"))),
                  expected[i])
            << "sheet " << i;
    // Four sheets give files 0 to 3, so a fifth file would mean an extra sheet.
    EXPECT_FALSE(std::filesystem::exists(dir.file("sheet_4.csv")));

    convert({w.FileName, dir.file("report.gnumeric")});
    const std::string xml = read_gzip(dir.file("report.gnumeric"));
    size_t at = 0;
    for (const std::string& name : w.Sheets) {
        EXPECT_EQ(element_text(xml, "<gnm:SheetName ", "</gnm:SheetName>", at), name);
        // One step past this match is enough for the next search to reach the following sheet's
        // name.
        at = xml.find("<gnm:SheetName ", at) + 1;
    }
    const std::string cols = element_text(xml, "<gnm:Cols ", "</gnm:Cols>");
    // Neighbouring columns of equal format come back as one entry: columns 1 to 3 as number 1 with
    // a count of 3, columns 4 to 5 as number 4 with a count of 2.
    const size_t narrow = cols.find("<gnm:ColInfo No=\"1\"");
    const size_t wide = cols.find("<gnm:ColInfo No=\"4\"");
    // These checks must stop the test, since substr throws when it is given npos.
    ASSERT_NE(narrow, std::string::npos) << cols;
    ASSERT_NE(wide, std::string::npos) << cols;
    EXPECT_EQ(attribute(cols.substr(narrow), "Count"), "3");
    EXPECT_EQ(attribute(cols.substr(wide), "Count"), "2");
    // The reader states widths in a unit of its own, so only their ratio is compared: 4000 / 3000
    // is about 1.33, with 0.05 allowed for rounding.
    EXPECT_NEAR(std::stod(attribute(cols.substr(wide), "Unit")) /
                    std::stod(attribute(cols.substr(narrow), "Unit")),
                4000.0 / 3000.0, 0.05);
    EXPECT_TRUE(has_four_thin_borders(style_region_of(xml, 2, 0))) << "blank framed cell";
    EXPECT_TRUE(has_four_thin_borders(style_region_of(xml, 2, 1))) << "framed text cell";
    EXPECT_TRUE(has_four_thin_borders(style_region_of(xml, 4, 5))) << "framed cell after text";
    EXPECT_FALSE(has_four_thin_borders(style_region_of(xml, 3, 0))) << "plain text cell";
}

// Cell texts take their code page from the font's character set, sheet names
// from the CODEPAGE record. With CODEPAGE 1252 and ANSI fonts, only a font
// named "... Cyr" shows Cyrillic; the writer's fonts and CODEPAGE 1251 make
// both right whatever the font name.
TEST(XlsRoundTrip, CodePageAndFontCharsetDecideHowCyrillicReads) {
    // The last two members are what the reader should show for the same Cyrillic cell text and
    // sheet name. Where the code page is taken as 1252, the Windows-1251 bytes CF F0 E8 E2 E5 F2
    // read as "Ïðèâåò".
    struct codepage_case {
        const char* what;
        uint16_t codepage; // 0: as the writer writes it
        bool ansi_fonts;
        const char* font;
        const char* cell;
        const char* sheet;
    };
    const codepage_case cases[] = {
        {"1252, ANSI, Arial", 1252, true, "Arial", "Ïðèâåò", "Ëèñò"},
        {"1252, ANSI, Arial Cyr", 1252, true, "Arial Cyr", "Привет", "Ëèñò"},
        {"1251, ANSI, Arial", 1251, true, "Arial", "Ïðèâåò", "Лист"},
        {"writer, Arial", 0, false, "Arial", "Привет", "Лист"},
        {"writer, Arial Cyr", 0, false, "Arial Cyr", "Привет", "Лист"},
    };
    for (const codepage_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        TXLSWrite w;
        w.Sheets = {"Лист"};
        w.Font.Name = c.font;
        TCellFormat& f = w.Formats.Add();
        f.Font.Name = c.font;
        // Character set 0 is ANSI. The workbook's default font and the cell format's font are both
        // changed, before the file is opened.
        if (c.ansi_fonts)
            w.Font.Charset = f.Font.Charset = 0;
        if (c.codepage != 0)
            w.OnWriteData = [&](TCustomXLSWrite&, TXLSRecordHeader& h, std::span<uint8_t> body) {
                // Record 0x0042 is CODEPAGE, whose body is a 16-bit number with the low byte
                // first: 1252 is 0x04E4 and is stored as E4 04. The other records pass unchanged.
                if (h.RecNo == 0x0042)
                    body[0] = c.codepage & 0xFF, body[1] = c.codepage >> 8;
            };
        w.FileName = dir.file("cp.xls");
        w.OpenFile();
        w.WriteText(0, 0, "Привет", 0);
        w.CloseFile();

        convert({w.FileName, dir.file("cp.gnumeric")});
        const std::string xml = read_gzip(dir.file("cp.gnumeric"));
        EXPECT_EQ(element_text(xml, "<gnm:SheetName ", "</gnm:SheetName>"), c.sheet);
        EXPECT_EQ(element_text(xml, "<gnm:Cell Row=\"0\" Col=\"0\"", "</gnm:Cell>"), c.cell);
    }
}

} // namespace
} // namespace tavlar
