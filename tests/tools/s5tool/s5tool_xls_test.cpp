// s5tool xls on a simulator image: the workbooks read back by ssconvert (the
// builders themselves are read back by two readers in the core's tests), the
// defaults, the .xlsx file, and the failures with the older file kept.
#include "archive_gen.h"
#include "config_dir.h"
#include "image_slot.h"
#include "run_program.h"
#include "xls_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using tavlar::test::grid;

namespace {

class S5toolXls : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("s5tool_xls_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        s5sim::gen_options o;
        o.months = 3;
        o.days = 10;
        o.hours = 30;
        o.serial = 4321;
        const s5sim::image_model model = s5sim::make_model(o);
        ASSERT_TRUE(surel::test::save_image_file(s5sim::render(model), o.memory_code, 1, archive()));
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string archive() const { return (dir / "sim.ss5").string(); }
    std::string file(const std::string& name) const { return (dir / name).string(); }
    surel::test::program_result s5tool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xls");
        return surel::test::run_program(S5TOOL_PATH, args, dir);
    }
    std::string s5tool_report(const std::vector<std::string>& args) const {
        return surel::test::run_program(S5TOOL_PATH, args, dir).out;
    }
    // Every sheet of a workbook as ssconvert shows it (the .xlsx file holds
    // numbers and dates, the .xls file their texts: both show the same).
    std::vector<grid> sheets(const std::string& workbook, std::size_t count) const {
        const std::string pattern = workbook + ".%n.csv";
        tavlar::test::convert({"-S", "-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve", workbook, pattern});
        std::vector<grid> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(tavlar::test::parse_csv(tavlar::test::read_text(workbook + "." + std::to_string(i) + ".csv")));
        return out;
    }

    surel::test::scoped_config_dir config;
    fs::path dir;
};

// The defaults: standard style, all four sheets, the whole archive, Russian;
// ".xls" added to a name without a dot; the .xlsx file holds the same cells.
TEST_F(S5toolXls, DefaultsAndTheSameCellsInBothFormats) {
    const auto r = s5tool({archive(), "-o", file("report")});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto xls = sheets(file("report.xls"), 4);
    ASSERT_EQ(s5tool({archive(), "-o", file("report.xlsx")}).status, 0);
    EXPECT_EQ(sheets(file("report.xlsx"), 4), xls);

    const auto hour = s5tool_report({"report", archive(), "--kind", "hour"});
    ASSERT_FALSE(xls[1].empty());
    EXPECT_EQ(xls[1][0], std::vector<std::string>{hour.substr(0, hour.find('\n'))}) << "first header line";
    bool titles = false;
    for (const auto& row : xls[1]) titles = titles || (!row.empty() && row[0] == "Дата, время");
    EXPECT_TRUE(titles);
    for (const auto& s : xls) EXPECT_GT(s.size(), 10u);
}

TEST_F(S5toolXls, BelarusMonthInEnglish) {
    const auto r = s5tool({archive(), "-o", file("m.xls"), "--style", "belarus", "--report", "month", "--month",
                           "2008-11", "--lang", "en"});
    ASSERT_EQ(r.status, 0) << r.err;
    const grid g = sheets(file("m.xls"), 1)[0];
    ASSERT_EQ(g.size(), 37u); // title, blank, four header rows, 30 days, total
    EXPECT_EQ(g[0], (std::vector<std::string>{"", "Report on work of device N 4321 for november of 2008 year"}));
    EXPECT_EQ(g[6][0], "1");
    EXPECT_EQ(g[36][0], "Total: ");
    const auto day = s5tool({archive(), "-o", file("d.xlsx"), "--style", "belarus", "--report", "day", "--day",
                             "2008-12-10"});
    ASSERT_EQ(day.status, 0) << day.err;
    const grid d = sheets(file("d.xlsx"), 1)[0];
    ASSERT_EQ(d.size(), 31u);
    EXPECT_EQ(d[0][1], "Отчет о работе прибора № 4321 за 10 декабря 2008 года");
    EXPECT_EQ(d[29][0], "23");
}

TEST_F(S5toolXls, FailuresKeepTheOlderFile) {
    const std::string older = file("older.xls");
    std::ofstream(older) << "older";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{archive(), "-o", older, "--style", "fancy"}, 2, "--style takes standard or belarus"},
        {{archive(), "-o", older, "--kinds", "hour,week"}, 2, "--kinds takes"},
        {{archive(), "-o", older, "--style", "belarus", "--report", "month", "--month", "2008-13"}, 2,
         "--month takes YYYY-MM"},
        {{archive(), "-o", older, "--day", "2008-02-30"}, 2, "--day takes YYYY-MM-DD"},
        {{archive(), "-o", older, "--report", "week"}, 2, "--report takes period, month or day"},
        {{archive()}, 2, "give the workbook to write with -o OUT"},
        {{file("missing.ss5"), "-o", older}, 1, "missing.ss5: No such file or directory"},
        {{archive(), "-o", file("no/such/folder/report.xls")}, 1, "does not exist"},
        {{archive(), "-o", file("no/such/folder/report.xlsx")}, 1, "does not exist"},
        // An existing workbook is replaced only when asked; dates the report does not use are mistakes.
        {{archive(), "-o", older}, 1, "exists (use --overwrite to replace it)"},
        {{archive(), "-o", file("older")}, 1, "exists (use --overwrite to replace it)"},
        {{archive(), "-o", older, "--style", "belarus", "--month", "2008-05"}, 2, "--month belongs to"},
        {{archive(), "-o", older, "--style", "belarus", "--report", "month", "--day", "2008-05-02"}, 2,
         "--day belongs to"},
        {{archive(), "-o", dir.string() + "/"}, 2, "not a folder"},
        {{archive(), "-o", dir.string()}, 2, "not a folder"},
    };
    for (const auto& c : cases) {
        const auto r = s5tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(tavlar::test::read_text(older), "older");
    }
}

// The archive is never the output of its own run, whatever the name or link
// says, with --overwrite too (xls, and the text commands alike).
TEST_F(S5toolXls, TheArchiveIsNeverReplaced) {
    const std::string before = tavlar::test::read_text(archive());
    fs::create_symlink(archive(), file("link.xls"));
    fs::create_hard_link(archive(), file("hard.xls"));
    for (const char* command : {"xls", "csv", "report"}) {
        for (const std::string& out : {archive(), file("link.xls"), file("hard.xls")}) {
            for (const bool overwrite : {false, true}) {
                std::vector<std::string> args{command, archive(), "-o", out};
                if (overwrite) args.push_back("--overwrite");
                const auto r = surel::test::run_program(S5TOOL_PATH, args, dir);
                EXPECT_EQ(r.status, 1) << command << " " << out;
                EXPECT_NE(r.err.find("is the input"), std::string::npos) << r.err;
                EXPECT_EQ(tavlar::test::read_text(archive()), before) << command << " " << out;
            }
        }
    }
    EXPECT_EQ(s5tool({archive(), "-o", file("new.xls")}).status, 0);
    const auto again = s5tool({archive(), "-o", file("new.xls"), "--overwrite"});
    EXPECT_EQ(again.status, 0) << again.err;
}

} // namespace
