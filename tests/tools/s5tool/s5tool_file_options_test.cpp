// The file and report commands read their options through the same parser as
// the meter commands: a value with trailing text, an unknown option, a
// missing value or a stray argument is a usage error (status 2, the message
// naming it, then the help), found before any file or store is touched; and
// the help lists every option from the same definitions.
#include "config_dir.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using surel::test::run_program;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

// Each case holds one mistake, and the paths in it lead to files that do not exist. Status 2
// therefore shows that the arguments were judged first, because a missing file would give 1.
TEST(S5toolFileOptions, MistakesAreRefusedBeforeAnythingIsRead) {
    surel::test::scoped_config_dir config;
    // Never created: a mistake is found before the file would be missed (status 1).
    const std::string archive = config.path() + "/archive.ss5";
    const std::string out = config.path() + "/out.xls";
    const std::string db = config.path() + "/history.sqlite";
    // The cases cover missing values, trailing text, repeated options and options of another
    // command: --kinds belongs to xls and is refused by report. A serial number takes digits only,
    // so "+5" and " 5" fail. For history meters, --serial without --description is refused
    // although its help lists both.
    const struct {
        std::vector<std::string> args;
        // One case points into the string archive, which therefore has to outlive the table and
        // stay unchanged.
        const char* named; // in the message
        // For a subcommand this is the full path: "history gaps" expects "Usage: s5tool history
        // gaps [OPTIONS]". The unknown subcommand frob gets the help of history itself.
        const char* usage; // the help shown after it
    } cases[] = {
        {{"info", archive, "--lang", "de"}, "--lang", "info"},
        {{"info", archive, "--lang"}, "--lang", "info"},
        {{"info", archive, "--lines"}, "--lines", "info"},
        {{"info", archive, archive}, archive.c_str(), "info"},
        {{"report", archive, "--kind"}, "--kind", "report"},
        {{"report", archive, "--kinds", "hour"}, "--kinds", "report"},
        {{"report", archive, "--from", "2008-03-01T00:00x"}, "--from", "report"},
        {{"report", archive, "--kind", "hour", "--kind", "day"}, "--kind", "report"},
        {{"events", archive, "--hide"}, "--hide", "events"},
        {{"events", archive, "--total", "all"}, "--total", "events"},
        {{"csv", archive, "-o"}, "-o", "csv"},
        {{"csv", archive, "--output", "x.csv"}, "--output", "csv"},
        {{"xls", archive, "-o", out, "--month"}, "--month", "xls"},
        {{"xls", archive, "-o", out, "--styles", "belarus"}, "--styles", "xls"},
        {{"history", "gaps", "--db", db, "--serial", "12x"}, "--serial", "history gaps"},
        {{"history", "gaps", "--db", db, "--serial", "+5"}, "--serial", "history gaps"},
        {{"history", "gaps", "--db", db, "--serial", " 5"}, "--serial", "history gaps"},
        {{"history", "meters", "--db", db, "--stale", "3x"}, "--stale", "history meters"},
        {{"history", "meters", "--db", db, "--serial", "5"}, "--serial", "history meters"},
        {{"history", "export", "--db", db, "--serial", "5", "--format"}, "--format", "history export"},
        {{"history", "conflicts", "--db", db, "--serial", "5", "--kind", "hour"}, "--kind", "history conflicts"},
        // Not taken for a file to import.
        {{"history", "import", "--db", db, "--bogus", archive}, "--bogus", "history import"},
        {{"history", "import", "--db", db, archive, "--lang"}, "--lang", "history import"},
        {{"history", "frob", "--db", db}, "frob", "history"},
    };
    for (const auto& c : cases) {
        // A failure inside the loop is reported with the arguments of its case, since the checks
        // are the same for all.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = run_program(S5TOOL_PATH, c.args, config.path());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(contains(r.err, c.named)) << r.err;
        EXPECT_TRUE(contains(r.err, std::string("Usage: s5tool ") + c.usage + " [OPTIONS]")) << r.err;
        // After a mistake the help goes to standard error, so a script that reads standard output
        // receives nothing.
        EXPECT_EQ(r.out, "");
    }
    // These are checked once after the loop, since a file left by any of the cases would still be
    // there.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(db)) << "no store opened for a mistake";
}

TEST(S5toolFileOptions, HelpListsEveryOption) {
    surel::test::scoped_config_dir config;
    // The nine options shared by the commands that write a report; the table below adds what each
    // command has besides them.
    const std::vector<std::string> report = {"--kind",        "--from",        "--to", "--template", "--lang",
                                             "--date-format", "--description", "-o",   "--overwrite"};
    // Takes its list by value and appends the shared options, so with({"file"}) gives ten names.
    // The shared list is captured by reference and lives as long as the test.
    auto with = [&report](std::vector<std::string> more) {
        more.insert(more.end(), report.begin(), report.end());
        return more;
    };
    // For history alone the names are its subcommands, while the other rows list options and
    // positional arguments.
    const struct {
        std::vector<std::string> command;
        std::vector<std::string> listed;
    } cases[] = {
        {{"info"}, {"file", "--lang"}},
        {{"report"}, with({"file"})},
        {{"events"}, with({"file", "--hide", "--total"})},
        {{"csv"}, with({"file"})},
        {{"xls"}, with({"file", "--style", "--kinds", "--report", "--month", "--day"})},
        {{"history"}, {"import", "meters", "report", "gaps", "export", "conflicts"}},
        {{"history", "report"}, with({"--db", "--serial"})},
        {{"history", "export"}, {"--db", "--serial", "--kind", "--from", "--to", "--format", "-o", "--overwrite"}},
        {{"history", "meters"}, {"--db", "--serial", "--description", "--stale"}},
        {{"history", "import"}, {"--db", "--lang", "paths"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.command));
        // The row is constant, so --help is added to a copy.
        std::vector<std::string> asked = c.command;
        asked.push_back("--help");
        const auto r = run_program(S5TOOL_PATH, asked, config.path());
        EXPECT_EQ(r.status, 0) << r.err;
        // The spaces around the name make it match as a whole word at the start of an entry: "
        // --to " is not found in a line for --total, nor "  --kind " in one for --kinds.
        for (const std::string& option : c.listed)
            EXPECT_TRUE(contains(r.out, "  " + option + " ")) << option << " in\n" << r.out;
        // Only one-word commands are also asked through "help". The two texts must be equal to the
        // byte, on standard output both times.
        if (c.command.size() == 1) {
            const auto help = run_program(S5TOOL_PATH, {"help", c.command.front()}, config.path());
            EXPECT_EQ(help.status, 0);
            EXPECT_EQ(help.out, r.out) << "one help, however asked";
        }
    }
}
