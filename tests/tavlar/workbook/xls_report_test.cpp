// The start of an Excel export (default extension, overwrite question), what
// a failed or refused export leaves on disk, and the duration texts of the
// report of type "Belarus". The cell contents are read back by real readers
// in xls_report_readback.cpp.
#include "base/strings.h"
#include "block_fixture.h"
#include "xls_error.h"
#include "xls_report.h"
#include "xls_report_belarus.h"
#include "xls_test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavlar {
namespace {

using test::scratch_dir;
namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with "older" also fails when the file has vanished.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The input of one small export, built anew for each attempt so that no options or writer state
// carry over between cases. The request points at the members tmpl and texts, so a copied or moved
// setup would still point into the object it came from; create it in place and keep it alive until
// the export returns.
struct export_setup {
    builtin_texts texts{language::russian};
    report_template tmpl;
    loaded_archive archive;
    xls_report_options options;
    std::unique_ptr<excel_writers> writers = create_excel_writers();
    export_setup() {
        archive.params.volume_scale = 3;
        // One month block, March 2008, with 1000 * k as its values, and nothing in the two other
        // lists. The request's period below names the same month, so the two must be changed
        // together.
        archive.archive = tarchive_g3(test::make_descriptors(1, 0, 0),
                                      {test::make_month_block(2008, 3, [](int k) { return 1000 * k; })}, {}, {});
        options.table_text = lang_text_in;
        options.request.tmpl = &tmpl;
        options.request.texts = &texts;
        options.request.period = month_period(2008, 3);
    }
};

// A dot anywhere in the path suppresses the default extension, even one in a folder name:
// "/tmp/my.dir/report" stays as it is. An extension already given keeps its case.
TEST(XlsReportStart, DefaultExtensionOnlyWithoutAnyDot) {
    const struct {
        const char* chosen;
        const char* used;
    } cases[] = {{"/tmp/report", "/tmp/report.xls"},
                 {"/tmp/my.dir/report", "/tmp/my.dir/report"},
                 {"/tmp/report.xlsx", "/tmp/report.xlsx"},
                 {"/tmp/report.XLS", "/tmp/report.XLS"}};
    for (const auto& c : cases) EXPECT_EQ(xls_file_name(c.chosen), c.used) << c.chosen;
    // The 300 letters hold no dot, yet the result is exactly 255 characters long, so the limit
    // covers the whole name, extension included.
    EXPECT_EQ(xls_file_name(std::string(300, 'a')).size(), 255u);
}

TEST(XlsReportStart, OverwriteQuestionNoLeavesTheFileAndTheArchiveUnsaved) {
    scratch_dir dir;
    for (const bool belarus : {false, true}) {
        for (const char* name : {"old.xls", "old.xlsx"}) {
            const std::string path = dir.file(name);
            std::ofstream(path) << "older";
            export_setup s;
            // Both stay empty unless the question is really asked, so the text checks below also
            // prove that the callback ran.
            std::string asked, caption;
            s.options.lang = language::english;
            s.options.confirm_overwrite = [&](const std::string& text, const std::string& cap) {
                asked = text, caption = cap;
                return false;
            };
            const xls_report_result r =
                belarus ? write_belarus_report(*s.writers, s.archive, path, s.options)
                        : write_standard_workbook(*s.writers, s.archive, path, s.options);
            EXPECT_EQ(asked, "File already exists. Owerwrite ?");
            EXPECT_EQ(caption, "Warning");
            EXPECT_FALSE(r.archive_saved);
            EXPECT_EQ(contents(path), "older") << name;
        }
    }
}

TEST(XlsReportStart, YesReplacesTheFile) {
    scratch_dir dir;
    const std::string path = dir.file("old.xls");
    std::ofstream(path) << "older";
    export_setup s;
    // Answering yes is the only difference from the refused export above.
    s.options.confirm_overwrite = [](const std::string&, const std::string&) { return true; };
    const xls_report_result r = write_standard_workbook(*s.writers, s.archive, path, s.options);
    EXPECT_TRUE(r.archive_saved);
    EXPECT_EQ(r.file_name, path);
    // Reading the records throws unless the file is a compound document with a stream "Book", so
    // the old text left in place would fail here too.
    EXPECT_FALSE(test::read_records(path).empty());
}

// An invalid month is reported, and nothing counts as exported.
TEST(XlsReportBelarus, InvalidMonthWritesNothingAndLeavesTheArchiveUnsaved) {
    scratch_dir dir;
    const struct {
        int type, month;
        const char* error;
    } cases[] = {
        {belarus_month, 13, "Internal error in \"make_belarus_report_month\": incorrect month: 13"},
        {belarus_month, 0, "Internal error in \"make_belarus_report_month\": incorrect month: 0"},
        {belarus_day, 13, "Internal error in \"make_belarus_report_sutki\": incorrect month: 13"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("report.xls");
        std::ofstream(path) << "older";
        export_setup s;
        s.options.period_type = c.type;
        // Both month fields get the bad value, so it reaches the report whichever of them the
        // period type reads. 0 and 13 lie just outside the valid range 1 to 12.
        s.options.month = s.options.day_month = c.month;
        // No overwrite callback is set, and the existing file does not stop the export before the
        // month is checked. The error comes back in the result, whereas a failed write throws
        // xls_error.
        const xls_report_result r = write_belarus_report(*s.writers, s.archive, path, s.options);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(r.archive_saved);
        EXPECT_EQ(contents(path), "older");
    }
}

// A workbook that cannot be put in place raises the writer's error; what was
// there stays and no temporary file is left behind.
TEST(XlsReportFiles, FailedWriteKeepsWhatWasThere) {
    for (const char* name : {"busy.xls", "busy.xlsx"}) {
        scratch_dir dir;
        const std::string path = dir.file(name);
        // A folder holding a file takes the target name, which a finished workbook cannot replace.
        fs::create_directory(path);
        std::ofstream(path + "/inside") << "kept";
        for (const bool belarus : {false, true}) {
            export_setup s;
            try {
                belarus ? write_belarus_report(*s.writers, s.archive, path, s.options)
                        : write_standard_workbook(*s.writers, s.archive, path, s.options);
                // Reached only when no exception came; the failure is recorded and the loop goes
                // on.
                ADD_FAILURE() << name << " written over a folder";
            } catch (const xls_error& e) {
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            }
            // The writer is ready for the next file.
            const xls_report_result r =
                write_standard_workbook(*s.writers, s.archive, dir.file(std::string("next_") + name), s.options);
            EXPECT_TRUE(r.archive_saved);
        }
        EXPECT_EQ(contents(path + "/inside"), "kept");
        // Both passes write the same "next_" name, the second over the first, so two entries
        // remain. A leftover temporary file would make a third.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
        EXPECT_EQ(entries, 2u) << "only the folder and the next workbook";
        // Here the parent folder does not exist, so the failure comes from the path and not from
        // something occupying the name.
        const std::string missing = dir.file(std::string("no/such/folder/") + name);
        export_setup s;
        EXPECT_THROW(write_standard_workbook(*s.writers, s.archive, missing, s.options), xls_error);
    }
}

TEST(XlsReportBelarus, DurationTexts) {
    const struct {
        // Durations are fractions of a day: 2.5 / 24 is two and a half hours, giving "02:30" or
        // 150 minutes. Hours do not wrap at 24, so 31 days give 31 * 24 = 744 hours, and two
        // digits are a minimum width, not a limit.
        double days;
        const char* hours_minutes;
        const char* minutes;
    } cases[] = {
        {0.0, "00:00", "00"},
        {1.0, "24:00", "1440"},
        {2.5 / 24.0, "02:30", "150"},
        {5.0 / 1440.0, "00:05", "05"},
        // Spans computed from day counts land a hair below whole minutes.
        {(40000.0 + 2.0 / 24.0) - 40000.0, "02:00", "120"},
        {31.0, "744:00", "44640"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hours_minutes_text(c.days), c.hours_minutes) << c.days;
        EXPECT_EQ(minutes_text(c.days), c.minutes) << c.days;
    }
    // Numbers are taken as unsigned 16-bit values.
    EXPECT_EQ(two_digit_text(7), "07");
    // 65539 modulo 65536 is 3, padded to "03"; -1 wraps to 65535 and is shown with all five
    // digits.
    EXPECT_EQ(two_digit_text(65536 + 3), "03");
    EXPECT_EQ(two_digit_text(-1), "65535");
}

TEST(XlsReportWriters, FontsFollowTheLanguageOfEachExport) {
    auto w = create_excel_writers();
    EXPECT_EQ(w->standard.Sheets, (std::vector<std::string>{"Sheet1", "sheet2", "sheet3", "sheet4"}));
    EXPECT_EQ(w->belarus.Sheets, (std::vector<std::string>{"Sheet1", "sheet1"}));
    EXPECT_EQ(w->standard.Formats.Count(), 2);
    EXPECT_EQ(w->belarus.Formats.Count(), 8);
    // Both languages run on the same writer, so the second pass shows that the fonts set for
    // Russian are replaced and do not stick.
    for (const auto& [lang, font] : {std::pair{language::russian, "Arial Cyr"}, std::pair{language::english, "Arial"}}) {
        set_report_fonts(w->belarus, lang);
        EXPECT_EQ(w->belarus.Font.Name, font);
        // The bound 8 repeats the format count checked above; a format added to the writer needs
        // both changed.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(w->belarus.Formats[k].Font.Name, font) << k;
    }
}

} // namespace
} // namespace tavlar
