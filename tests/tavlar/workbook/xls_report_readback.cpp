// Excel reports read back cell by cell by two independent readers, gnumeric's
// ssconvert and LibreOffice, from Excel 5 and Office Open XML files in both
// languages: the text each cell shows and its type (the Excel 5 files hold
// text cells, the Office Open XML files numbers and dates). Every workbook of
// this program is written first and converted in one LibreOffice run (it
// takes seconds to start), so this program runs as one test. Anything a
// reader prints on its standard error fails.
#include "block_fixture.h"
#include "number_text.h"
#include "xls_readers.h"
#include "xls_report.h"
#include "base/strings.h"
#include "xls_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace tavlar {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Meter readings of the fixture: 1 m3 an hour from 1 February 2008 00:00
// (counters in litres, volume scale 3).
constexpr std::int32_t base_counter = 1000000;
double day_of(int y, int m, int d) { return *encode_date(y, m, d); }

// Day archive: February and March 2008, the reading at 10 March 00:00 lost.
// Hour archive: 4 and 5 March, the reading at 5 March 15:00 marked "no data".
// Minute archive: 5 March 10:00..11:00. Power off 5 March 10:00..12:30 and
// from 28 March 12:00, sensors off from 20 March 23:00, both still off at the
// end of the list.
loaded_archive fixture(std::int32_t serial) {
    const double origin = day_of(2008, 2, 1);
    auto litres = [&](double t) { return static_cast<std::int32_t>(base_counter + std::lround((t - origin) * 24000.0)); };
    auto months = std::vector<month_block>{
        make_month_block(2008, 2, [&](int k) { return litres(day_of(2008, 2, 1) + k + 1); }),
        make_month_block(2008, 3, [&](int k) { return litres(day_of(2008, 3, 1) + k + 1); })};
    months[1].cells[8].present = 0; // 10 March
    auto days = std::vector<day_block>{
        make_day_block(2008, 3, 4, [&](int k) { return litres(day_of(2008, 3, 4) + (k + 1) / 24.0); }),
        make_day_block(2008, 3, 5, [&](int k) { return litres(day_of(2008, 3, 5) + (k + 1) / 24.0); })};
    days[1].cells[14].flags = 0x80; // 5 March 15:00
    auto hours = std::vector<hour_block>{make_hour_block(2008, 3, 5, 10, [&](int k) {
        return litres(day_of(2008, 3, 5) + 10 / 24.0 + (k + 1) / 1440.0);
    })};
    loaded_archive a;
    a.params_ok = a.model_ok = true;
    a.params.volume_scale = 3;
    a.archive = tarchive_g3(make_descriptors(2, 2, 1), std::move(months), std::move(days), std::move(hours));
    a.serial = serial;
    const double day5 = day_of(2008, 3, 5);
    a.events = {{ns_power_off, day5 + 10 / 24.0, 0},
                {ns_power_on, day5 + 12.5 / 24.0, 0},
                {ns_sensors_off, day_of(2008, 3, 20) + 23 / 24.0, 0},
                {ns_power_off, day_of(2008, 3, 28) + 12 / 24.0, 0}};
    return a;
}

grid trimmed(grid g) {
    for (auto& row : g)
        while (!row.empty() && row.back().empty()) row.pop_back();
    while (!g.empty() && g.back().empty()) g.pop_back();
    return g;
}

std::string t(int id, language lang) { return std::string(lang_text_in(id, static_cast<std::uint8_t>(lang))); }

// Title and column header of a Belarus sheet (rows 0..5).
grid belarus_head(const std::string& title, language l, int first, int reading, int quantity, int mean, int unit) {
    return {{"", title},
            {},
            {"", t(1501, l), t(1504, l), t(1508, l), t(1512, l)},
            {t(first, l), t(1502, l), t(1505, l), t(mean, l), t(unit, l)},
            {"", t(reading, l), t(quantity, l), t(1511, l), t(1514, l), t(1514, l)},
            {"", "", "", "", t(1516, l), t(1515, l)}};
}

// Where two grids differ first, or "" when they are equal (short messages for long sheets).
std::string first_difference(const grid& got, const grid& want) {
    const std::size_t rows = std::max(got.size(), want.size());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<std::string> none;
        const auto& g = r < got.size() ? got[r] : none;
        const auto& w = r < want.size() ? want[r] : none;
        for (std::size_t c = 0; c < std::max(g.size(), w.size()); ++c) {
            const std::string a = c < g.size() ? g[c] : "", b = c < w.size() ? w[c] : "";
            if (a != b)
                return "row " + std::to_string(r) + ", column " + std::to_string(c) + ": read \"" + a +
                       "\", written \"" + b + "\"";
        }
    }
    return "";
}

// What a cell holds in the Office Open XML workbook (the Excel 5 one holds text throughout).
enum class cell_kind { text, number, date, duration };

struct typed_cell {
    std::size_t sheet;
    int row, col;
    cell_kind kind;
};

struct workbook {
    std::string file;
    std::vector<std::string> sheets; // names, in order
    std::vector<grid> expected;      // per sheet
    std::vector<typed_cell> types;   // cells whose type is checked
};

// The workbooks of every case below, written before the readers run.
struct written {
    scratch_dir dir;
    std::map<std::string, workbook> books; // by base name (name without the extension)
    std::string lo_err;
    bool lo_ran = false;
};

builtin_texts texts_ru{language::russian}, texts_en{language::english};
const report_template standard_template;

xls_report_options options_for(language lang, const loaded_archive& a) {
    xls_report_options o;
    o.lang = lang;
    o.table_text = lang_text_in;
    o.request.kind = archive_kind::hour;
    o.request.period = period_between(day_of(2008, 3, 1), day_of(2008, 3, 6));
    o.request.tmpl = &standard_template;
    o.request.texts = lang == language::english ? static_cast<const text_source*>(&texts_en) : &texts_ru;
    o.request.date_pattern = "dd.MM.yyyy";
    o.serial = a.serial;
    return o;
}

grid month_expected(language l) {
    grid g = belarus_head(l == language::english ? "Report on work of device N 1000 for march of 2008 year"
                                                 : "Отчет о работе прибора № 1000 за март 2008 года",
                          l, 1615, 1503, 1506, 1510, 1513);
    for (int d = 1; d <= 31; ++d) {
        const std::string value = fixed_point_text(1000 + 24.0 * (28 + d), 2);
        if (d == 10) g.push_back({"10", "-", "-", "-", "-", "-"});
        else if (d == 9) g.push_back({"9", value, "-", "-", "-", "-"});
        else
            g.push_back({std::to_string(d), value, "24.00", "1.00",
                         d == 5 ? "02:30" : d == 28 ? "12:00" : d > 28 ? "24:00" : "00:00",
                         d == 20 ? "01:00" : d > 20 ? "24:00" : "00:00"});
    }
    // 29 days counted; the open intervals count to the end of every later day.
    g.push_back({t(1522, l), "", "696.00", "1.00", "86:30", "265:00"});
    return trimmed(g);
}

grid day_expected(language l) {
    grid g = belarus_head("Отчет о работе прибора № -1 за 5 марта 2008 года", l, 1616, 1517, 1507, 1509, 1518);
    for (int h = 0; h < 24; ++h) {
        const std::string value = fixed_point_text(1792 + h, 2);
        const char* p = h == 10 || h == 11 ? "60" : h == 12 ? "30" : "00";
        if (h == 15) g.push_back({"15", "-", "-", "-", "-", "-"});
        else if (h == 14) g.push_back({"14", value, "-", "-", "-", "-"});
        else g.push_back({std::to_string(h), value, "1.00", "1.00", p, "00"});
    }
    g.push_back({t(1522, l), "", "22.00", "1.00", "150", "00"});
    return trimmed(g);
}

grid period_expected(language l) {
    grid g = belarus_head("Report on work of device N 1000 for period from 01.03.2008 to 03.03.2008", l, 1519,
                          1503, 1506, 1510, 1513);
    for (int d = 1; d <= 3; ++d)
        g.push_back({"0" + std::to_string(d) + ".03.2008", fixed_point_text(1000 + 24.0 * (28 + d), 2), "24.00",
                     "1.00", "00:00", "00:00"});
    g.push_back({t(1522, l), "", "72.00", "1.00", "00:00", "00:00"});
    return trimmed(g);
}

// One sheet of the standard workbook: header lines, grid, footer lines from row 0.
grid standard_sheet(const std::vector<std::string>& header, const text_grid& table,
                    const std::vector<std::string>& footer) {
    grid g;
    for (const auto& h : header) g.push_back({h});
    for (const auto& r : table) g.push_back(r);
    for (const auto& f : footer) g.push_back({f});
    return trimmed(g);
}

written& files() {
    static written w;
    if (w.lo_ran) return w;
    w.lo_ran = true;
    auto writers = create_excel_writers();
    const loaded_archive known = fixture(1000), unknown = fixture(-1);
    std::vector<std::string> paths;
    for (const std::string ext : {"xls", "xlsx"}) {
        auto add = [&](const std::string& name, workbook b) {
            const std::string base = name + "_" + ext;
            b.file = w.dir.file(base + "." + ext);
            paths.push_back(b.file);
            w.books[base] = std::move(b);
            return w.books[base].file;
        };
        const bool xlsx = ext == "xlsx";
        // Day of the month (or hour) and readings are numbers, "-" stays text,
        // times off are time spans (day rows) or minutes; the total's caption is text.
        const auto belarus_types = [](cell_kind first_column, cell_kind off_time) {
            return std::vector<typed_cell>{{0, 6, 0, first_column},       {0, 6, 1, cell_kind::number},
                                           {0, 6, 3, cell_kind::number},  {0, 6, 4, off_time},
                                           {0, 0, 1, cell_kind::text},    {0, 3, 1, cell_kind::text}};
        };
        // Belarus reports: a month in Russian, then in English with the same writers.
        for (const language l : {language::russian, language::english}) {
            xls_report_options o = options_for(l, known);
            o.period_type = belarus_month;
            o.month_year = 2008, o.month = 3;
            const std::string name = l == language::english ? "month_en" : "month_ru";
            workbook b{"", {"Surel-5 report", "sheet1"}, {month_expected(l), {}},
                       belarus_types(cell_kind::number, cell_kind::duration)};
            b.types.push_back({0, 15, 2, cell_kind::text}); // 10 March: "-"
            b.types.push_back({0, 37, 2, cell_kind::number}); // total
            b.types.push_back({0, 37, 4, cell_kind::duration});
            const auto r = write_belarus_report(*writers, known, add(name, std::move(b)), o);
            EXPECT_TRUE(r.archive_saved) << name;
        }
        xls_report_options day = options_for(language::russian, unknown);
        day.period_type = belarus_day;
        day.day_year = 2008, day.day_month = 3, day.day = 5;
        write_belarus_report(*writers, unknown,
                             add("day_ru", {"", {"Surel-5 report", "sheet1"}, {day_expected(language::russian), {}},
                                            belarus_types(cell_kind::number, cell_kind::number)}),
                             day);
        xls_report_options period = options_for(language::english, known);
        period.period_type = belarus_free_period;
        period.free_start = day_of(2008, 3, 1) + 0.3; // whole days are taken
        period.free_end = day_of(2008, 3, 3) + 0.9;
        write_belarus_report(
            *writers, known,
            add("period_en", {"", {"Surel-5 report", "sheet1"}, {period_expected(language::english), {}},
                              belarus_types(cell_kind::date, cell_kind::duration)}),
            period);

        // Standard workbooks of four choices. The Excel 5 file has four sheets
        // with English names; the Office Open XML file the chosen sheets, named
        // after their archives in the export's language.
        struct choice {
            const char* name;
            language lang;
            xls_archive_choice archives;
            std::vector<std::string> xls_sheets, xlsx_sheets;
            int period_type = belarus_free_period;
            std::vector<report_period> periods; // per archive sheet; none: the applied period
        };
        const choice choices[] = {
            {"std_all_ru",
             language::russian,
             {},
             {"Archive 1", "Archive 2", "Archive 3", "Archive_n"},
             {"Минутный архив", "Часовой архив", "Суточный архив", "Нештатные ситуации"},
             belarus_free_period,
             {}},
            {"std_hour_en",
             language::english,
             {false, true, false, false},
             {"Archive 2", "Sheet2", "Sheet3", "Sheet4"},
             {"Hour archive"},
             belarus_free_period,
             {}},
            {"std_minute_day_ru",
             language::russian,
             {true, false, true, false},
             {"Archive 1", "Archive 3", "Sheet3", "Sheet4"},
             {"Минутный архив", "Суточный архив"},
             belarus_free_period,
             {}},
            // A day report for a month: the hour sheet covers the chosen day,
            // the day sheet the month, each coupled as the main window couples them.
            {"std_coupled_en",
             language::english,
             {false, true, true, true},
             {"Archive 2", "Archive 3", "Archive_n", "Sheet4"},
             {"Hour archive", "Daily archive", "Abnormal situations"},
             belarus_month,
             {day_period(2008, 3, 5), month_period(2008, 3)}},
        };
        for (const choice& c : choices) {
            xls_report_options o = options_for(c.lang, known);
            o.archives = c.archives;
            o.period_type = c.period_type;
            o.month_year = 2008, o.month = 3;
            o.day_year = 2008, o.day_month = 3, o.day = 5;
            workbook b{"", xlsx ? c.xlsx_sheets : c.xls_sheets, {}, {}};
            report_request request = o.request;
            const bool chosen[3] = {c.archives.minute, c.archives.hour, c.archives.day};
            for (int k = 0; k < 3; ++k) {
                if (!chosen[k]) continue;
                request.kind = static_cast<archive_kind>(k);
                if (!c.periods.empty()) request.period = c.periods[b.expected.size()];
                const table_report report = make_table_report(known, request);
                const int first_row = static_cast<int>(report.prepared.header.size()) + 1;
                const std::size_t sheet = b.expected.size();
                b.types.push_back({sheet, first_row - 1, report.table.columns.date, cell_kind::text});
                b.types.push_back({sheet, first_row, report.table.columns.date, cell_kind::date});
                for (std::size_t r = 0; r < report.table.rows.size(); ++r)
                    if (report.table.rows[r].v >= 0) {
                        b.types.push_back({sheet, first_row + static_cast<int>(r), report.table.columns.v, cell_kind::number});
                        break;
                    }
                b.expected.push_back(standard_sheet(report.prepared.header, report.table.grid, report.prepared.footer));
            }
            if (c.archives.abnormal) {
                const ns_report report = make_ns_report(known, request, o.abnormal);
                b.types.push_back({b.expected.size(), static_cast<int>(report.prepared.header.size()) + 1, 0, cell_kind::date});
                b.expected.push_back(standard_sheet(report.prepared.header, report.table.grid, report.prepared.footer));
            }
            b.expected.resize(b.sheets.size());
            const auto r = write_standard_workbook(*writers, known, add(c.name, std::move(b)), o);
            EXPECT_TRUE(r.archive_saved) << c.name;
        }
    }
    // One LibreOffice run for every file; a private profile keeps runs apart.
    // Its flat document holds each cell's shown text and type.
    std::vector<std::string> args = {"libreoffice", "--headless", "--norestore",
                                     "-env:UserInstallation=file://" + w.dir.file("lo-profile"), "--convert-to",
                                     "fods", "--outdir", w.dir.file("lo")};
    args.insert(args.end(), paths.begin(), paths.end());
    const run_result r = run(args, std::chrono::seconds(180));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "LibreOffice status " << r.status;
    // The launcher's note that it found no Java runtime is about the host, not the files.
    std::string err = r.err;
    const std::string java = "Warning: failed to launch javaldx - java may not function correctly\n";
    if (const auto at = err.find(java); at != std::string::npos) err.erase(at, java.size());
    w.lo_err = err;
    return w;
}

// The sheets of a workbook as ssconvert reads them, each cell as it is shown.
std::vector<grid> read_ssconvert(const written& w, const std::string& base, std::size_t sheets) {
    convert({"-S", "-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve", w.books.at(base).file,
             w.dir.file(base + ".ss.%n.csv")});
    std::vector<grid> out;
    for (std::size_t i = 0; i < sheets; ++i)
        out.push_back(parse_csv(read_text(w.dir.file(base + ".ss." + std::to_string(i) + ".csv"))));
    return out;
}

// The sheets as LibreOffice read them ("<base>.fods").
std::vector<flat_sheet> read_libreoffice(const written& w, const std::string& base) {
    const fs::path p = fs::path(w.dir.file("lo")) / (base + ".fods");
    EXPECT_TRUE(fs::exists(p)) << p;
    return parse_flat_sheets(read_text(p.string()));
}

grid texts_of(const flat_sheet& sheet) {
    grid g;
    for (const auto& row : sheet.rows) {
        g.emplace_back();
        for (const shown_cell& c : row) g.back().push_back(c.text);
    }
    return trimmed(g);
}

// How each reader names a cell kind: LibreOffice's value type, gnumeric's
// value type (40 a number, 60 a text) and a mark of its number format.
struct reader_kind {
    const char* lo_type;
    const char* gnumeric_type;
    const char* format_mark;
};
reader_kind reader_kind_of(cell_kind k) {
    switch (k) {
    case cell_kind::number: return {"float", "40", "0"};
    case cell_kind::date: return {"date", "40", "yy"};
    case cell_kind::duration: return {"time", "40", "[h"};
    default: return {"string", "60", ""};
    }
}

TEST(XlsReportReadBack, EveryWorkbookReadsAsWrittenInBothReaders) {
    written& w = files();
    EXPECT_EQ(w.lo_err, "") << "LibreOffice complained";
    ASSERT_EQ(w.books.size(), 16u);
    for (const auto& [base, book] : w.books) {
        SCOPED_TRACE(base);
        const std::vector<grid> ss = read_ssconvert(w, base, book.sheets.size());
        const std::vector<flat_sheet> lo = read_libreoffice(w, base);
        ASSERT_EQ(lo.size(), book.sheets.size());
        for (std::size_t i = 0; i < book.sheets.size(); ++i) {
            SCOPED_TRACE(book.sheets[i]);
            EXPECT_EQ(lo[i].name, book.sheets[i]) << "LibreOffice";
            EXPECT_EQ(first_difference(ss[i], book.expected[i]), "") << "ssconvert";
            EXPECT_EQ(first_difference(texts_of(lo[i]), book.expected[i]), "") << "LibreOffice";
        }
        // Sheet names and their order, as the reader's own workbook holds them.
        convert({book.file, w.dir.file(base + ".gnumeric")});
        const std::string xml = read_gzip(w.dir.file(base + ".gnumeric"));
        // Cell types: text throughout in the Excel 5 file.
        const bool xlsx = base.ends_with("_xlsx");
        for (const typed_cell& c : book.types) {
            SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << ", row " << c.row << ", column " << c.col);
            const reader_kind want = reader_kind_of(xlsx ? c.kind : cell_kind::text);
            const auto& rows = lo[c.sheet].rows;
            ASSERT_LT(static_cast<std::size_t>(c.row), rows.size());
            ASSERT_LT(static_cast<std::size_t>(c.col), rows[c.row].size());
            EXPECT_EQ(rows[c.row][c.col].type, want.lo_type) << "LibreOffice";
            const gnumeric_cell g = gnumeric_cell_of(xml, static_cast<int>(c.sheet), c.row, c.col);
            EXPECT_EQ(g.value_type, want.gnumeric_type) << "ssconvert";
            if (*want.format_mark != 0) {
                EXPECT_NE(g.format.find(want.format_mark), std::string::npos) << g.format;
            }
        }
        std::size_t at = 0;
        for (const std::string& name : book.sheets) {
            at = xml.find("<gnm:SheetName ", at);
            ASSERT_NE(at, std::string::npos) << name;
            EXPECT_EQ(element_text(xml, "<gnm:SheetName ", "</gnm:SheetName>", at), name);
            ++at;
        }
    }
}

TEST(XlsReportReadBack, BelarusSheetsCarryBordersWidthsAndTheLanguagesFont) {
    written& w = files();
    for (const std::string ext : {"xls", "xlsx"}) {
        SCOPED_TRACE(ext);
        for (const std::string lang : {"ru", "en"}) {
            const std::string base = "month_" + lang + "_" + ext;
            convert({w.books.at(base).file, w.dir.file(base + ".styles.gnumeric")});
            const std::string xml = read_gzip(w.dir.file(base + ".styles.gnumeric"));
            // The English report follows a Russian one with the same writer: no font keeps "Arial Cyr".
            if (lang == "en") {
                EXPECT_EQ(xml.find(">Arial Cyr<"), std::string::npos) << base;
                EXPECT_NE(xml.find(">Arial<"), std::string::npos) << base;
            } else {
                EXPECT_NE(xml.find(">Arial Cyr<"), std::string::npos) << base;
            }
            // Data cells are framed on four sides; the header's cells as the layout says.
            EXPECT_TRUE(has_four_thin_borders(style_region_of(xml, 6, 0))) << base;
            EXPECT_TRUE(has_four_thin_borders(style_region_of(xml, 36, 5))) << base;
            const std::string top_only = style_region_of(xml, 2, 4);
            EXPECT_NE(top_only.find("<gnm:Top Style=\"1\""), std::string::npos) << base;
            EXPECT_EQ(top_only.find("<gnm:Left Style=\"1\""), std::string::npos) << base;
            EXPECT_FALSE(has_four_thin_borders(style_region_of(xml, 37, 0))) << "total row, " << base;
            // Columns 1..3 at 3000 and 4..5 at 4000 units.
            const std::string cols = element_text(xml, "<gnm:Cols ", "</gnm:Cols>");
            const std::size_t narrow = cols.find("No=\"1\""), wide = cols.find("No=\"4\"");
            ASSERT_NE(narrow, std::string::npos) << base;
            ASSERT_NE(wide, std::string::npos) << base;
            EXPECT_NEAR(std::stod(attribute(cols.substr(wide), "Unit")) / std::stod(attribute(cols.substr(narrow), "Unit")),
                        4000.0 / 3000.0, 0.05)
                << base;
        }
    }
}

} // namespace
} // namespace tavlar
