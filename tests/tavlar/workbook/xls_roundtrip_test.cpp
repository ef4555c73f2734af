// Workbooks read back by a real spreadsheet reader (gnumeric's ssconvert):
// texts per sheet, sheet names, column widths and borders, the code page
// decisions, and nothing printed on the reader's standard error (it exits 0
// even for a damaged workbook, so its complaints are the signal).
#include "xls_readers.h"
#include "xls_test_files.h"
#include "xls_write.h"

#include <gsf/gsf.h>
#include <gtest/gtest.h>

namespace tavlar {
namespace {

using namespace test;

TEST(XlsRoundTrip, RealReaderSeesSheetsTextsWidthsAndBorders) {
    scratch_dir dir;
    TXLSWrite w;
    w.Sheets = {"Archive 1", "Архив 2", "Sheet3", "Sheet4"};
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
    w.WriteText(1, 0, "Отчет о работе прибора № 1000 за январь 2008 года", 0);
    w.WriteBlank(0, 2, 1);
    w.WriteText(1, 2, "Показания", 1);
    w.WriteText(2, 2, "Consumption, m3", 1);
    w.WriteText(0, 3, "Mixed: Итого \"всего\", total", 0);
    w.WriteText(4, 3, "12.50", -1);
    w.WriteBlank(5, 4, 1);
    w.NextSheet();
    w.WriteText(0, 0, "Latin only", 0);
    w.WriteText(0, 1, "Кириллица ёЁ", 0);
    w.WriteText(2, 1, "a漢b", 0); // outside the code page: one "?"
    w.CloseFile();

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
    EXPECT_FALSE(std::filesystem::exists(dir.file("sheet_4.csv")));

    convert({w.FileName, dir.file("report.gnumeric")});
    const std::string xml = read_gzip(dir.file("report.gnumeric"));
    size_t at = 0;
    for (const std::string& name : w.Sheets) {
        EXPECT_EQ(element_text(xml, "<gnm:SheetName ", "</gnm:SheetName>", at), name);
        at = xml.find("<gnm:SheetName ", at) + 1;
    }
    const std::string cols = element_text(xml, "<gnm:Cols ", "</gnm:Cols>");
    const size_t narrow = cols.find("<gnm:ColInfo No=\"1\"");
    const size_t wide = cols.find("<gnm:ColInfo No=\"4\"");
    ASSERT_NE(narrow, std::string::npos) << cols;
    ASSERT_NE(wide, std::string::npos) << cols;
    EXPECT_EQ(attribute(cols.substr(narrow), "Count"), "3");
    EXPECT_EQ(attribute(cols.substr(wide), "Count"), "2");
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
        if (c.ansi_fonts)
            w.Font.Charset = f.Font.Charset = 0;
        if (c.codepage != 0)
            w.OnWriteData = [&](TCustomXLSWrite&, TXLSRecordHeader& h, std::span<uint8_t> body) {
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
