// The workbook writer on real files: the record sequence of globals and sheets,
// sheet offsets, cells, fonts shared across formats and files, every error,
// and the file system's failures.
#include "xls_cp1251.h"
#include "xls_error.h"
#include "xls_records.h"
#include "xls_test_files.h"
#include "xls_write.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace tavlar {
namespace {

using test::read_records;
using test::record;
using test::scratch_dir;
using test::word;
namespace r = xls_rec;

// Keeps file order and repeats, so comparing two such lists shows a record that is missing,
// doubled or out of place.
std::vector<uint16_t> numbers(const std::vector<record>& recs) {
    std::vector<uint16_t> out;
    for (const record& rec : recs)
        out.push_back(rec.number);
    return out;
}

// The record numbers the globals must have.
std::vector<uint16_t> globals_layout(size_t sheets, size_t user_formats, size_t formats,
                                     size_t list_fonts) {
    // The arguments count what the workbook adds: sheets, formats with a user number format, all
    // cell formats, and distinct fonts in the writer's list. With all but sheets at zero the
    // result is the fixed frame.
    std::vector<uint16_t> g = {r::BOF, r::WRITEACCESS, r::CODEPAGE, r::FNGROUPCOUNT,
                               r::EXTERNCOUNT};
    // Each sheet adds two records to the globals, an EXTERNSHEET here and a BOUNDSHEET near the
    // end, so two sheets add four.
    g.insert(g.end(), sheets, r::EXTERNSHEET);
    g.insert(g.end(), {r::WINDOWPROTECT, r::PROTECT, r::PASSWORD, r::WINDOW1, r::BACKUP, r::HIDEOBJ,
                       r::DATEMODE, r::PRECISION, r::REFRESHALL, r::BOOKBOOL});
    // Nine number formats are fixed; a format with its own text adds one more after them.
    g.insert(g.end(), 9 + user_formats, r::FORMAT);
    // Sixteen fixed XF records come first, so entry n of the Formats list is XF 16 + n. Cell
    // records carry that number: format 0 is written as 16.
    g.insert(g.end(), 16 + formats, r::XF);
    // Six fixed fonts come before the list's fonts. Font numbers in BIFF skip 4, so the seventh
    // FONT record, position 6 here, is referred to as font 7, and the next one as font 8.
    g.insert(g.end(), 6 + list_fonts, r::FONT);
    g.insert(g.end(), 6, r::STYLE);
    g.push_back(r::PALETTE);
    g.insert(g.end(), sheets, r::BOUNDSHEET);
    g.push_back(r::END_OF_FILE);
    return g;
}

// The record numbers of a sheet around the caller's cells.
const std::vector<uint16_t> sheet_head = {
    r::BOF,         r::UNCALCED,    r::CALCMODE,         r::CALCCOUNT,    r::REFMODE,
    r::ITERATION,   r::DELTA,       r::SAVERECALC,       r::PRINTHEADERS, r::PRINTGRIDLINES,
    r::GRIDSET,     r::GUTS,        r::DEFAULTROWHEIGHT, r::COUNTRY,      r::WSBOOL,
    r::HEADER,      r::FOOTER,      r::HCENTER,          r::VCENTER,      r::SETUP,
    r::EXTERNCOUNT, r::EXTERNSHEET, r::RESERVED,         r::DEFCOLWIDTH};
// Everything the caller writes into a sheet, column widths included, stands between sheet_head and
// this tail. A test builds its expected sheet as head, own records, tail.
const std::vector<uint16_t> sheet_tail = {r::WINDOW1, r::WINDOW2, r::SELECTION, r::END_OF_FILE};

// Compares record sequences and names the first record that differs.
void expect_layout(const std::vector<uint16_t>& actual, const std::vector<uint16_t>& expected) {
    // Walks the common length first. If one sequence is the start of the other, i stops at n with
    // unequal sizes, and the shorter side is reported as "none".
    const size_t n = std::min(actual.size(), expected.size());
    size_t i = 0;
    while (i < n && actual[i] == expected[i])
        ++i;
    if (i == n && actual.size() == expected.size())
        return;
    ADD_FAILURE() << "records differ at position " << i << " of " << actual.size() << " (expected "
                  << expected.size() << "): record "
                  << (i < actual.size() ? std::to_string(actual[i]) : "none") << ", expected "
                  << (i < expected.size() ? std::to_string(expected[i]) : "none");
}

// Takes the left side by value, so the shared head and tail constants stay unchanged and calls can
// be chained. Argument-dependent lookup would search only std for these operands; the operator is
// found because the tests stand in the same namespace.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns copies in file order, so the index in the result is the index among records of that
// number, across globals and all sheets.
std::vector<record> find_all(const std::vector<record>& recs, uint16_t number) {
    std::vector<record> out;
    for (const record& rec : recs)
        if (rec.number == number)
            out.push_back(rec);
    return out;
}

// Where char is signed, a code page byte such as 0xC8 is negative; the conversion to uint8_t wraps
// it back to 0xC8.
std::vector<uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Descriptors of this process that point at path.
int open_descriptors_on(const std::string& path) {
    // Each entry of /proc/self/fd is a symbolic link to what the descriptor has open. The path
    // must match exactly, so a temporary file under another name is not counted.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code the call returns an empty path instead of throwing when an entry
        // cannot be read, and an empty path matches no file.
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec).string() == path)
            ++n;
    }
    return n;
}

TEST(XlsWrite, EmptyWorkbookHoldsOneCompleteSheetPerName) {
    // The second list has a Cyrillic name, so the name check further down also covers the
    // conversion from UTF-8 to the code page.
    const std::vector<std::vector<std::string>> sheet_lists = {{"Sheet1"},
                                                               {"Archive 1", "Архив 2", "Sheet3"}};
    for (const auto& sheets : sheet_lists) {
        scratch_dir dir;
        TXLSWrite w;
        w.Sheets = sheets;
        w.FileName = dir.file("empty.xls");
        // The hook must run once for each record in the file, globals and sheet frames included;
        // the count is compared with the records read back.
        int hook_calls = 0;
        w.OnWriteData = [&](TCustomXLSWrite&, TXLSRecordHeader&, std::span<uint8_t>) {
            ++hook_calls;
        };
        w.OpenFile();
        w.CloseFile();

        const std::vector<record> recs = read_records(w.FileName);
        std::vector<uint16_t> expected = globals_layout(sheets.size(), 0, 0, 0);
        // The test never calls NextSheet, so with three names CloseFile has to finish the first
        // sheet and write the other two.
        for (size_t i = 0; i < sheets.size(); ++i)
            expected = expected + sheet_head + sheet_tail;
        expect_layout(numbers(recs), expected);
        EXPECT_EQ(hook_calls, static_cast<int>(recs.size()));

        EXPECT_EQ(word(find_all(recs, r::CODEPAGE).at(0).body, 0), 1251);
        // Sheets have an EXTERNCOUNT of their own; the first one in the file belongs to the
        // globals and holds the number of sheets.
        EXPECT_EQ(word(find_all(recs, r::EXTERNCOUNT).at(0).body, 0), sheets.size());
        // The first BOF opens the globals, so the BOF of sheet i is number i + 1.
        const auto bofs = find_all(recs, r::BOF);
        const auto bounds = find_all(recs, r::BOUNDSHEET);
        const auto windows = find_all(recs, r::WINDOW2);
        ASSERT_EQ(bounds.size(), sheets.size());
        for (size_t i = 0; i < sheets.size(); ++i) {
            const std::vector<uint8_t>& b = bounds[i].body;
            // The offset is little-endian: bytes 10 02 00 00 give 0x0210, or 528. The top byte is
            // cast first because shifting it as an int could reach the sign bit.
            const uint32_t offset =
                b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
            // Readers find a sheet through this offset, so it must be the file position of the
            // sheet's BOF. Any change in the length of an earlier record moves it.
            EXPECT_EQ(offset, bofs.at(i + 1).offset) << "sheet " << i;
            // The two values differ in bit 0x0200, which is set for the first sheet alone.
            EXPECT_EQ(word(windows.at(i).body, 0), i == 0 ? 0x06B6 : 0x04B6) << "sheet " << i;
        }
        // The name starts at byte 7 of the body, after the four offset bytes and three more, and
        // runs to the end. It is compared in code page bytes, not UTF-8.
        for (size_t i = 0; i < sheets.size(); ++i)
            EXPECT_EQ(std::string(bounds[i].body.begin() + 7, bounds[i].body.end()),
                      utf8_to_cp1251(sheets[i]));
    }
}

TEST(XlsWrite, FormatsAndFontsGoIntoTheGlobals) {
    scratch_dir dir;
    TXLSWrite w;
    w.FileName = dir.file("formats.xls");
    // This format keeps its defaults, so the user format below has index 1 and becomes XF 17.
    w.Formats.Add();
    TCellFormat& user = w.Formats.Add();
    user.TextFormat = TTextFormat::tfUser;
    user.TextFormatUser = "0.000";
    user.Font.Style = {TFontStyle::xfsBold};
    w.Options.Include(TSheetOption::soProtected);
    w.OpenFile();
    w.CloseFile();

    const std::vector<record> recs = read_records(w.FileName);
    // One sheet, one user number format, two cell formats, and two list fonts because bold makes
    // the second font differ from the default one.
    expect_layout(numbers(recs), globals_layout(1, 1, 2, 2) + sheet_head + sheet_tail);
    const auto formats = find_all(recs, r::FORMAT);
    // The body is the format's number 60 as two little-endian bytes, the text length 5, then the
    // text. XF 17 must name the same 60.
    EXPECT_EQ(formats.back().body, (std::vector<uint8_t>{60, 0, 5, '0', '.', '0', '0', '0'}));
    const auto xfs = find_all(recs, r::XF);
    EXPECT_EQ(word(xfs.at(17).body, 0), 8);  // second font of the list
    EXPECT_EQ(word(xfs.at(17).body, 2), 60); // its user number format
    const auto fonts = find_all(recs, r::FONT);
    // Position 7 is the second list font, the one XF 17 calls font 8. The word at byte 6 is its
    // weight, 700 for bold.
    EXPECT_EQ(word(fonts.at(7).body, 6), 700);
    // PROTECT is in the globals with or without the option, so the layout check cannot show it;
    // the value has to be read.
    EXPECT_EQ(word(find_all(recs, r::PROTECT).at(0).body, 0), 1);
}

TEST(XlsWrite, CellsAndWidthsLandInTheirSheetsInOrder) {
    scratch_dir dir;
    TXLSWrite w;
    w.Sheets = {"One", "Two"};
    w.Formats.Add();
    w.FileName = dir.file("cells.xls");
    w.OpenFile();
    // The arguments are first column, last column, width and format. Format -1 stands for no entry
    // of the list and is written as XF 15.
    w.SetColumnWidth(1, 3, 3000, -1);
    w.WriteText(1, 2, "abc", 0);
    w.WriteText(1, 2, "abc", 0); // a cell written twice is two records
    w.WriteBlank(4, 0, 0);
    w.NextSheet();
    // Goes to the second sheet, which must not get any record of the first. The sign № is one
    // byte, 0xB9, in the code page.
    w.WriteText(0, 0, "Итого: №1", -1);
    w.CloseFile();

    const std::vector<record> recs = read_records(w.FileName);
    const std::vector<uint16_t> expected =
        globals_layout(2, 0, 1, 1) + sheet_head +
        std::vector<uint16_t>{r::COLINFO, r::LABEL, r::LABEL, r::BLANK} + sheet_tail + sheet_head +
        std::vector<uint16_t>{r::LABEL} + sheet_tail;
    expect_layout(numbers(recs), expected);
    const auto labels = find_all(recs, r::LABEL);
    // WriteText takes the column first, but the record stores the row first: row 2, column 1, XF
    // 16, length 3, the text, and one closing zero byte.
    EXPECT_EQ(labels.at(0).body, (std::vector<uint8_t>{2, 0, 1, 0, 16, 0, 3, 0, 'a', 'b', 'c', 0}));
    // The length 18 is given because the literal contains zero bytes: 8 bytes of header, 9 of
    // text, 1 closing zero. The literal is split before the digit 1, which would otherwise be read
    // as part of the escape \xB9.
    EXPECT_EQ(labels.at(2).body, bytes(std::string("\0\0\0\0\x0F\0\x09\0\xC8\xF2\xEE\xE3\xEE: \xB9"
                                                   "1\0",
                                                   18)));
    // WriteBlank(4, 0, 0) puts column 4 after row 0; the body has no length or text, just row,
    // column and XF.
    EXPECT_EQ(find_all(recs, r::BLANK).at(0).body, (std::vector<uint8_t>{0, 0, 4, 0, 16, 0}));
    // Columns 1 to 3, then width 3000, which is 0x0BB8 and so stored as B8 0B, then XF 15 and four
    // zero bytes.
    EXPECT_EQ(find_all(recs, r::COLINFO).at(0).body,
              (std::vector<uint8_t>{1, 0, 3, 0, 0xB8, 0x0B, 15, 0, 0, 0, 0}));
}

TEST(XlsWrite, TextLimitIs255BytesOfTheCodePage) {
    scratch_dir dir;
    TXLSWrite w;
    w.Formats.Add();
    w.FileName = dir.file("limit.xls");
    w.OpenFile();
    // Exactly at the limit, so it must be accepted.
    w.WriteText(0, 0, std::string(255, 'x'), 0);
    std::string cyrillic;
    for (int i = 0; i < 255; ++i)
        cyrillic += "Я"; // 510 bytes of UTF-8, 255 written
    w.WriteText(0, 1, cyrillic, 0);
    try {
        w.WriteText(2, 3, std::string(256, 'x'), 0);
        FAIL() << "a 256-byte text was accepted";
    } catch (const xls_error& e) {
        // The message gives row and column as they were passed, counted from zero and with the row
        // first, though the call has the column first.
        EXPECT_STREQ(e.what(), "Cell R3,C2: String length more than 255 bytes");
    }
    // The refused text must leave no partial record: the file still closes and holds just the two
    // accepted labels.
    w.CloseFile();

    const auto labels = find_all(read_records(w.FileName), r::LABEL);
    ASSERT_EQ(labels.size(), 2u);
    // A LABEL body is 8 bytes of header, the text and a closing zero, so 255 bytes of text make
    // 264.
    EXPECT_EQ(labels[0].body.size(), 255u + 9);
    EXPECT_EQ(labels[1].body.size(), 255u + 9);
    // Byte 8 is the first byte of the text; 0xDF is Я in code page 1251.
    EXPECT_EQ(labels[1].body[8], 0xDF);
}

TEST(XlsWrite, EmptyTextWritesNothingEvenWhenClosed) {
    scratch_dir dir;
    TXLSWrite w;
    w.Formats.Add();
    // No file is open here. Any other text would fail with "Can not write cells when file is
    // closed", so empty text must be dropped before that check.
    EXPECT_NO_THROW(w.WriteText(0, 0, "", 0));
    w.FileName = dir.file("empty_text.xls");
    w.OpenFile();
    w.WriteText(0, 0, "", 0);
    w.CloseFile();
    EXPECT_TRUE(find_all(read_records(w.FileName), r::LABEL).empty());
}

TEST(XlsWrite, EqualFontsShareOneRecordAndTheListGrowsAcrossFiles) {
    scratch_dir dir;
    TXLSWrite w;
    w.Formats.Add();
    w.Formats.Add();
    // Skips the six fixed fonts and takes the name, which starts at byte 15 of a FONT body and
    // runs to its end.
    auto list_fonts = [](const std::vector<record>& recs) {
        std::vector<std::string> names;
        const auto fonts = find_all(recs, r::FONT);
        for (size_t i = 6; i < fonts.size(); ++i)
            names.emplace_back(fonts[i].body.begin() + 15, fonts[i].body.end());
        return names;
    };
    // Positions 16 and 17 are the XF records of the two list formats, after the sixteen fixed
    // ones; their first word is the font number.
    auto xf_fonts = [](const std::vector<record>& recs) {
        const auto xfs = find_all(recs, r::XF);
        return std::vector<uint16_t>{word(xfs.at(16).body, 0), word(xfs.at(17).body, 0)};
    };

    w.FileName = dir.file("first.xls");
    w.OpenFile();
    w.CloseFile();
    const auto first = read_records(w.FileName);
    EXPECT_EQ(list_fonts(first), std::vector<std::string>{"Arial"});
    // Both formats have equal default fonts, so one record serves both and both name font 7.
    EXPECT_EQ(xf_fonts(first), (std::vector<uint16_t>{7, 7}));

    // The same writer goes on to a second file. Its font list is kept between files, so Arial must
    // keep its place and the new name must come after it.
    w.Formats[1].Font.Name = "Arial Cyr";
    w.FileName = dir.file("second.xls");
    w.OpenFile();
    w.CloseFile();
    const auto second = read_records(w.FileName);
    EXPECT_EQ(list_fonts(second), (std::vector<std::string>{"Arial", "Arial Cyr"}));
    EXPECT_EQ(xf_fonts(second), (std::vector<uint16_t>{7, 8}));
    // Two, not more: writing the second file found Arial in the list again and did not add it
    // twice.
    EXPECT_EQ(w.FontList().Count(), 2);
}

TEST(XlsWrite, EveryMisuseFailsWithItsMessage) {
    struct error_case {
        const char* message;
        std::function<void(TXLSWrite&)> act;
    };
    // One byte over the limit for a sheet name.
    const std::string long_name(256, 'n');
    // Each case gets a fresh, closed writer with one cell format and a valid file name, and must
    // fail with exactly this message.
    const error_case cases[] = {
        {"File is allready open",
         [](TXLSWrite& w) {
             // The first call succeeds; the error must come from the second.
             w.OpenFile();
             w.OpenFile();
         }},
        {"Filename is missing",
         [](TXLSWrite& w) {
             // A name of spaces counts as missing.
             w.FileName = "   ";
             w.OpenFile();
         }},
        {"Call to NextSheet without OpenFile", [](TXLSWrite& w) { w.NextSheet(); }},
        {"Sheet index out of range",
         [](TXLSWrite& w) {
             // A new writer has one sheet and OpenFile starts it, so the first NextSheet is
             // already past the end.
             w.OpenFile();
             w.NextSheet();
         }},
        {"Can not write cells when file is closed",
         [](TXLSWrite& w) { w.WriteText(0, 0, "a", 0); }},
        {"Can not write cells when file is closed", [](TXLSWrite& w) { w.WriteBlank(0, 0, 0); }},
        {"Can not write cells when file is closed",
         [](TXLSWrite& w) { w.SetColumnWidth(0, 1, 100, 0); }},
        {"Data size to large, max 2080 bytes",
         [](TXLSWrite& w) {
             // The hook is set after OpenFile, so the records written there pass unchanged and the
             // error comes from the blank cell.
             w.OpenFile();
             w.OnWriteData = [](TCustomXLSWrite&, TXLSRecordHeader& h, std::span<uint8_t>) {
                 // The hook may change the record's length, so the writer has to check the limit
                 // after calling it. 2081 is one over.
                 h.RecLen = 2081;
             };
             w.WriteBlank(0, 0, 0);
         }},
        {"Version can not be changed while file is open",
         [](TXLSWrite& w) {
             w.OpenFile();
             w.SetXLSVersion(TXLSVersion::xls97);
         }},
        {"Only the Excel 5 workbook version is supported",
         [](TXLSWrite& w) { w.SetXLSVersion(TXLSVersion::xls40); }},
        {"Font index out of range", [](TXLSWrite& w) { w.FontList().Items(0); }},
        {"Cell format 1 does not exist",
         [](TXLSWrite& w) {
             // The list has one format, so index 0 is the last valid one.
             w.OpenFile();
             w.WriteText(0, 0, "a", 1);
         }},
        {"Cell R16384,C0: outside the sheet (16384 rows, 256 columns)",
         [](TXLSWrite& w) {
             // Rows run from 0 to 16383, so 16384 is the first one outside.
             w.OpenFile();
             w.WriteBlank(0, 16384, 0);
         }},
        {"Cell R0,C-1: outside the sheet (16384 rows, 256 columns)",
         [](TXLSWrite& w) {
             w.OpenFile();
             w.WriteText(-1, 0, "a", 0);
         }},
        {"Column width 100 for columns 3..2 is not possible",
         [](TXLSWrite& w) {
             w.OpenFile();
             w.SetColumnWidth(3, 2, 100, 0);
         }},
    };
    for (const error_case& c : cases) {
        scratch_dir dir;
        TXLSWrite w;
        w.Formats.Add();
        w.FileName = dir.file("misuse.xls");
        try {
            c.act(w);
            ADD_FAILURE() << "no error, expected: " << c.message;
        } catch (const xls_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The file stays usable: whatever was open closes into a readable workbook.
        w.OnWriteData = nullptr;
        // The hook is cleared above because closing writes more records, which would fail again
        // with a length of 2081. Some cases never opened a file, so CloseFile must also accept a
        // closed writer.
        w.CloseFile();
        EXPECT_FALSE(w.FileIsOpen());
    }

    TXLSWrite w;
    // Sheet names have to be checked before the file is created; the last check of this test looks
    // for a stray file.
    w.Sheets = {long_name};
    w.FileName = "never-created.xls";
    try {
        w.OpenFile();
        ADD_FAILURE() << "a 256-byte sheet name was accepted";
    } catch (const xls_error& e) {
        EXPECT_EQ(e.what(), "Sheet name \"" + long_name + "\" is longer than 255 bytes");
    }
    EXPECT_FALSE(std::filesystem::exists("never-created.xls"));
}

TEST(XlsWrite, ReservedAreaSizeIgnoresSmallValuesAndIsCutToTheBuffer) {
    // Pairs of the size set and the size written. 100 is ignored and leaves 256, 300 is taken as
    // it is, and 5000 is cut to the record limit of 2080.
    const std::pair<int, size_t> cases[] = {{100, 256}, {300, 300}, {5000, 2080}};
    for (auto [set, size] : cases) {
        scratch_dir dir;
        TXLSWrite w;
        w.SetReservedExtnamesSize(set);
        w.FileName = dir.file("reserved.xls");
        w.OpenFile();
        w.CloseFile();
        const auto reserved = find_all(read_records(w.FileName), r::RESERVED);
        ASSERT_EQ(reserved.size(), 1u);
        EXPECT_EQ(reserved[0].body, std::vector<uint8_t>(size, 0)) << "set " << set;
    }
}

TEST(XlsWrite, GlobalDataModeStartsNoSheetUntilAsked) {
    scratch_dir dir;
    TXLSWrite w;
    w.Sheets = {"A", "B"};
    w.WriteGlobalData = true;
    w.FileName = dir.file("globals.xls");
    w.OpenFile();
    // With WriteGlobalData set, OpenFile starts no sheet, and -1 says so. The caller begins the
    // first sheet with NextSheet.
    EXPECT_EQ(w.CurrSheetIndex(), -1);
    w.NextSheet();
    EXPECT_EQ(w.CurrSheetIndex(), 0);
    w.CloseFile();
    // CloseFile also wrote sheet B, which was never asked for, and the index stays on that last
    // sheet.
    EXPECT_EQ(w.CurrSheetIndex(), 1);
    expect_layout(numbers(read_records(w.FileName)),
                  globals_layout(2, 0, 0, 0) + sheet_head + sheet_tail + sheet_head + sheet_tail);
}

TEST(XlsWrite, FileIsCompleteAndClosedWhenCloseFileReturns) {
    scratch_dir dir;
    const std::string path = dir.file("report.xls");
    // An existing file must be replaced by the new workbook.
    std::ofstream(path) << "an older report";
    TXLSWrite w;
    w.FileName = path;
    w.OpenFile();
    w.WriteText(0, 0, "new", -1);
    w.CloseFile();
    EXPECT_EQ(open_descriptors_on(path), 0);
    // The folder may hold the report and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "a temporary file was left behind";
    EXPECT_EQ(find_all(read_records(path), r::LABEL).size(), 1u);

    // Destruction closes an open file the same way.
    const std::string second = dir.file("second.xls");
    {
        // No CloseFile here: the end of the block must finish the sheet and put the file in place.
        TXLSWrite d;
        d.FileName = second;
        d.OpenFile();
        d.WriteText(0, 0, "kept", -1);
    }
    EXPECT_EQ(find_all(read_records(second), r::LABEL).size(), 1u);
}

TEST(XlsWrite, MissingFolderFailsWithTheSystemMessage) {
    scratch_dir dir;
    TXLSWrite w;
    w.FileName = dir.file("no such folder/report.xls");
    try {
        w.OpenFile();
        FAIL() << "no error";
    } catch (const xls_error& e) {
        // The message is the quoted path plus the system's text for the error code, so errno must
        // be kept until the message is built.
        EXPECT_EQ(e.what(), "Cannot create \"" + w.FileName + "\": " + std::strerror(ENOENT));
    }
    EXPECT_FALSE(w.FileIsOpen());
}

// Sets a limit on the size of files this process writes, for the test's lifetime.
class file_size_limit {
  public:
    explicit file_size_limit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        getrlimit(RLIMIT_FSIZE, &old_);
        // Only the soft limit is lowered. An unprivileged process may raise it again up to the
        // hard limit, which lets the destructor restore it.
        rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~file_size_limit() {
        // The limit goes first, so that no write can meet it once the old signal handler is back.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(XlsWrite, WriteFailureReportsTheSystemMessageAndKeepsTheOlderFile) {
    scratch_dir dir;
    const std::string path = dir.file("big.xls");
    std::ofstream(path) << "an older report";
    TXLSWrite w;
    w.FileName = path;
    std::string message;
    {
        // Each cell is a record of 28 bytes: 4 of record header, 9 of fixed body, 15 of text. The
        // 65536 cells need about 1.8 MB, far over 64 KB, so a write must fail on the way.
        file_size_limit limit(64 * 1024);
        try {
            w.OpenFile();
            for (int row = 0; row < 16384; ++row)
                for (int col = 0; col < 4; ++col)
                    w.WriteText(col, row, "value of a cell", -1);
            // The error may come from a cell or, if data was still held back, from closing; the
            // try block covers both.
            w.CloseFile();
        } catch (const xls_error& e) {
            message = e.what();
        }
    }
    // Checked after the block, when the size limit is lifted again.
    EXPECT_EQ(message, "Cannot write \"" + path + "\": " + std::strerror(EFBIG));
    // The failed write must close the writer by itself, as the test does not call CloseFile after
    // the error.
    EXPECT_FALSE(w.FileIsOpen());
    EXPECT_EQ(open_descriptors_on(path), 0);
    std::string content;
    std::getline(std::ifstream(path), content);
    EXPECT_EQ(content, "an older report");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
        << "the partial file was left behind";

    // The writer is ready for the next file.
    w.OpenFile();
    // Uses the same path with the limit gone, so this time the older file is replaced.
    w.CloseFile();
    EXPECT_FALSE(read_records(path).empty());
}

} // namespace
} // namespace tavlar
