// s5tool history run as a program: archive files and raw images imported from
// a folder, the report over the merged history equal to the report of the
// whole image, gaps, exports, the default store from the settings, and the
// import after a download when the history is switched on.
#include "archive_gen.h"
#include "config_dir.h"
#include "image_cuts.h"
#include "image_slot.h"
#include "run_program.h"
#include "sim_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using surel::test::program_result;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". The parts searched for here, a newline and "meter 10000: ", cannot
// overlap themselves, so their counts are plain occurrences.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gives each test its own folder tree, a path for a store and a settings folder of its own. SetUp
// only names the store; the file appears when a test imports into it, and some cases depend on its
// absence until then.
class S5toolHistory : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests apart when several run at once on
        // one machine, since TearDown deletes the whole tree.
        dir = fs::temp_directory_path() / ("s5tool_history_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "archives");
        db = (dir / "site.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    program_result s5tool(const std::vector<std::string>& args) const {
        return surel::test::run_program(S5TOOL_PATH, args, dir);
    }
    // Must return void, because ASSERT_TRUE leaves the function with a bare return. A failure
    // therefore ends only this helper: the test is marked failed but runs on, and later errors
    // about a missing file may follow from it.
    static void save(const s5sim::image_model& m, const fs::path& path) {
        ASSERT_TRUE(surel::test::save_image_file(s5sim::render(m), m.memory_code, m.service_area, path.string()));
    }
    // Writes the rendered bytes and nothing else, so the memory code and service flag that save
    // passes along are not handed over here. The importer has to manage with the image alone. The
    // stream is a temporary, so the file is flushed and closed before the function returns.
    static void save_raw(const s5sim::image_model& m, const fs::path& path) {
        const auto image = s5sim::render(m);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }

    surel::test::scoped_config_dir config;
    fs::path dir;
    std::string db;
};

TEST_F(S5toolHistory, ImportsAFolderAndReportsAsTheWholeImage) {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.months = 3;
    o.days = 12;
    o.full = true;
    o.seed = 21;
    const s5sim::image_model full = s5sim::make_model(o);
    save(full, dir / "full.ss5");
    // The ranges overlap on purpose: 0.3 to 0.45 is in both a and b, and 0.6 to 0.75 in both b and
    // c. Together they leave no hole, which the first gaps check needs. Without b, the stretch
    // from 0.45 to 0.6 is in no part, which the later check on the partial store needs. Keep both
    // properties when changing the numbers.
    save(surel::test::cut_image(full, 0.0, 0.45), dir / "archives" / "a.ss5");
    save(surel::test::cut_image(full, 0.3, 0.75), dir / "archives" / "b.ss5");
    save_raw(surel::test::cut_image(full, 0.6, 2.0), dir / "archives" / "c.bin");
    std::ofstream(dir / "archives" / "notes.txt") << "not an archive\n";

    // Four files lie in the folder but the progress must count to three: the text file is passed
    // over without being numbered or named.
    program_result r = s5tool({"history", "import", "--db", db, (dir / "archives").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "[1/3] ")) << r.out;
    EXPECT_TRUE(contains(r.out, "[3/3] ")) << r.out;
    EXPECT_EQ(count_of(r.out, "meter 10000: "), 3u) << r.out;
    EXPECT_FALSE(contains(r.out, "notes.txt"));

    // The same files again: nothing changes.
    r = s5tool({"history", "import", "--db", db, (dir / "archives" / "b.ss5").string(), (dir / "full.ss5").string()});
    // Two different reasons for no change are tested. The file b.ss5 was imported before and is
    // recognised as such, while full.ss5 is new to the store but brings only readings that the
    // three parts already gave, hence 0 new readings.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "b.ss5: already in the history, nothing changed")) << r.out;
    EXPECT_TRUE(contains(r.out, "full.ss5: meter 10000: 0 new readings")) << r.out;

    for (const char* kind : {"minute", "hour", "day"}) {
        // Both command lines get the same options at the end, so a difference between the two
        // reports can come only from where the readings were taken.
        const std::vector<std::string> common = {"--kind", kind, "--lang", "en", "--date-format", "dd.MM.yyyy"};
        std::vector<std::string> whole = {"report", (dir / "full.ss5").string()};
        std::vector<std::string> merged = {"history", "report", "--db", db, "--serial", "10000"};
        whole.insert(whole.end(), common.begin(), common.end());
        merged.insert(merged.end(), common.begin(), common.end());
        const program_result expected = s5tool(whole), got = s5tool(merged);
        ASSERT_EQ(got.status, 0) << got.err;
        // Keeps the comparison that follows from passing on two reports that are equal because
        // both are empty or nearly so.
        EXPECT_GT(count_of(expected.out, "\n"), 30u);
        EXPECT_EQ(got.out, expected.out) << kind;
    }

    // Gaps: the hours the meter was off throughout, never a hole (the parts overlap).
    int off_hours = 0;
    // An empty record adds 0, since the && stops before the flags are read; a present record adds
    // 1 when bit 0x80 is set. Headers are dereferenced without a test, so the model must have
    // every one of them filled.
    for (const auto& h : full.hour.headers)
        for (const auto& rec : h->records) off_hours += rec && (rec->flags & 0x80);
    // With no such hours in the model, the sum compared below would be 0 on both sides and prove
    // nothing.
    ASSERT_GT(off_hours, 0);
    // No --kind is given, and the sum is compared with the hour archive: hours are the default
    // kind of this command.
    r = s5tool({"history", "gaps", "--db", db, "--serial", "10000"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.out, "never-read")) << r.out;
    int reported = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // Blank lines and lines starting with # carry no gap. The others are split at white space
        // into start, end, number of units and reason, so the two times must be printed without
        // blanks inside them.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string from, to, reason;
        int units = 0;
        fields >> from >> to >> units >> reason;
        EXPECT_EQ(reason, "no-data") << line;
        // One line can cover a run of hours, so the units are added up rather than the lines
        // counted: two gaps of 5 and 3 hours give 8. A line that does not parse adds 0 and fails
        // the check of its reason.
        reported += units;
    }
    EXPECT_EQ(reported, off_hours) << r.out;

    // A hole when a part is missing.
    const std::string partial = (dir / "partial.sqlite").string();
    // Goes into a separate store, because the first one already holds every reading and could not
    // show a hole.
    ASSERT_EQ(s5tool({"history", "import", "--db", partial, (dir / "archives" / "a.ss5").string(),
                      (dir / "archives" / "c.bin").string()})
                  .status,
              0);
    r = s5tool({"history", "gaps", "--db", partial, "--serial", "10000", "--kind", "day"});
    EXPECT_TRUE(contains(r.out, "never-read")) << r.out;

    r = s5tool({"history", "export", "--db", db, "--serial", "10000", "--kind", "day", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the column line.
    EXPECT_EQ(r.out.rfind("time,reading,flags,value,unit,download\n", 0), 0u) << r.out;
    std::size_t day_readings = 0;
    // Only filled day records count, as an empty one gets no row in the export. The comparison
    // adds 1 for the column line: 30 readings would make 31 newlines.
    for (const auto& h : full.day.headers)
        for (std::size_t j = 0; j < h->records.size(); ++j) day_readings += h->records[j].has_value();
    EXPECT_EQ(count_of(r.out, "\n"), day_readings + 1);
    // The same date at both ends must give that whole day, so --to includes its day. No --kind is
    // given either, and the answer is expected to name the hour kind.
    r = s5tool({"history", "export", "--db", db, "--serial", "10000", "--format", "json", "--from", "2008-12-14",
                "--to", "2008-12-14"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["serial"], 10000);
    EXPECT_EQ(json["kind"], "hour");
    ASSERT_EQ(json["readings"].size(), 24u) << r.out; // 00:00 .. 23:00
    for (const auto& reading : json["readings"]) {
        EXPECT_EQ(reading["time"].get<std::string>().rfind("2008-12-14T", 0), 0u) << reading;
        EXPECT_EQ(reading["unit"], "m3");
        for (const char* field : {"reading", "flags", "value", "download"}) EXPECT_TRUE(reading[field].is_number()) << reading;
    }

    // The first call stores the description and the second, without --serial, must list it, so the
    // text is proved to survive in the store between two runs of the program.
    r = s5tool({"history", "meters", "--db", db, "--serial", "10000", "--description", "Boiler house 2"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = s5tool({"history", "meters", "--db", db});
    // The four downloads are a, b, c and full; the repeated import of b.ss5 is not counted again.
    // There are no conflicts because all four are cut from one model and agree wherever they
    // overlap.
    EXPECT_TRUE(contains(r.out, "meter 10000  Boiler house 2\n  downloads 4, conflicts 0")) << r.out;
}

// Separates the two kinds of failure by exit status: 2 for a command line that is wrong in itself,
// 1 for a well-formed command that the store, a file or the settings cannot satisfy.
TEST_F(S5toolHistory, CommandLineMistakesAndUnusableStores) {
    // The table holds only argument strings, so it may be filled before the store exists. The
    // commands run in the loop further down, after the import that most of the --db cases with
    // status 1 depend on.
    struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"history"}, 2, "give an action"},
        {{"history", "report", "--db", db}, 2, "--serial N"},
        {{"history", "gaps", "--db", db, "--serial", "12x"}, 2, "--serial takes"},
        {{"history", "export", "--db", db, "--serial", "1", "--format", "xml"}, 2, "--format takes csv or json"},
        {{"history", "report", "--db", db, "--serial", "5"}, 1, "no readings of meter 5"},
        {{"history", "meters", "--db", (dir / "no" / "such" / "folder.sqlite").string()}, 1, "cannot open the history"},
        // A mistyped store for a read command: refused, nothing created (checked below).
        {{"history", "meters", "--db", (dir / "typo.sqlite").string()}, 1, "no such file"},
        {{"history", "gaps", "--db", (dir / "typo.sqlite").string(), "--serial", "5"}, 1, "no such file"},
        {{"history", "gaps", "--db", db, "--serial", "5", "--from", "2008-12-14", "--to", "2008-12-13"}, 2,
         "--from 2008-12-14 is later than --to 2008-12-13"},
        {{"history", "export", "--db", db, "--serial", "5", "--format", "csv", "--from", "2008-12-14", "--to",
          "2008-12-13"},
         2, "is later than"},
        {{"history", "gaps", "--db", db, "--serial", "5"}, 1, "no hour readings of meter 5"},
        {{"history", "export", "--db", db, "--serial", "5", "--format", "json"}, 1, "no hour readings of meter 5"},
        {{"history", "import", "--db", db, (dir / "missing.ss5").string()}, 1, "not imported"},
        // No --db and no settings: say what to set.
        {{"history", "meters"}, 1, "give --db"},
    };
    // A store with one meter (10000), so "meter 5" is unknown in it.
    s5sim::gen_options o;
    o.months = 2;
    o.days = 3;
    save(s5sim::make_model(o), dir / "one.ss5");
    // Has to come before the loop: without the store, the "meter 5" cases would fail with "no such
    // file" and not with the message about missing readings.
    ASSERT_EQ(s5tool({"history", "import", "--db", db, (dir / "one.ss5").string()}).status, 0);
    for (const auto& c : cases) {
        const program_result r = s5tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
        // Both output streams are joined for the search, so a case fixes the wording of a message
        // but not the stream it is written to.
        EXPECT_TRUE(contains(r.out + r.err, c.message)) << c.message << ": " << r.out << r.err;
    }
    // Two read commands were given this path. An SQLite store is easily created just by opening
    // it, so the absence of the file is tested as well as the message.
    EXPECT_FALSE(fs::exists(dir / "typo.sqlite"));

    // The library's own messages in the language of the run.
    std::ofstream(dir / "bad.ss5") << "not an archive";
    for (const char* lang : {"en", "ru"}) {
        const program_result r = s5tool({"history", "import", "--lang", lang, "--db", db, (dir / "bad.ss5").string()});
        EXPECT_EQ(r.status, 1);
        // In UTF-8 the byte D0 leads the Cyrillic capitals and the small letters from а to п, and
        // it cannot occur in plain ASCII text. Finding it is enough to tell a Russian message from
        // an English one without fixing the wording.
        const bool cyrillic = contains(r.err, "\xD0");
        EXPECT_EQ(cyrillic, std::string(lang) == "ru") << r.err;
    }
    // Without --lang and without settings the message is expected in English.
    EXPECT_TRUE(contains(s5tool({"history", "import", "--db", db, (dir / "bad.ss5").string()}).err, "Error of read"));
}

// The viewer's settings key in the settings folder, as the settings store writes it.
void write_settings(const std::string& config, const std::string& values) {
    // Opening the stream empties the file, so each call replaces all settings and does not add to
    // them. Callers must pass every value they want to keep, each on its own line in the form
    // "name"="value".
    std::ofstream(fs::path(config) / "local_machine.reg") << "[Software\\Surel\\stat_3]\n" << values;
}

TEST_F(S5toolHistory, DownloadImportsWhenTheHistoryIsOn) {
    // Kept in a variable because it has to be repeated in each of the three settings texts;
    // leaving it out of one would lose the archive folder.
    const std::string arcdir = "\"arcdir\"=\"" + (dir / "archives").string() + "\"\n";
    write_settings(config.path(), arcdir);

    // One simulator with a fixed seed serves all the downloads, so first.ss5 and second.ss5 hold
    // the same image. The import further down relies on that.
    surel::test::sim_process sim({"--memory-code", "1", "--service-area", "--seed", "9"});
    const std::string first = (dir / "first.ss5").string(), second = (dir / "second.ss5").string();
    program_result r = s5tool({"download", "--device", sim.pty_path(), "--quiet", "-o", first});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(contains(r.out, "history (")) << r.out; // off by default
    EXPECT_FALSE(fs::exists(dir / "archives" / "history.sqlite"));

    // The switch is the only difference from the first run, so the history line that now appears
    // can be put down to it. With no path set for the store, it goes into the archive folder as
    // history.sqlite.
    write_settings(config.path(), arcdir + "\"history\"=\"on\"\n");
    r = s5tool({"download", "--device", sim.pty_path(), "--quiet", "-o", second});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "history (" + (dir / "archives" / "history.sqlite").string() + "): meter 10000: "))
        << r.out;

    // The unattended auto-load merges its archive as well.
    config.map_port(1, sim.pty_path());
    fs::create_directory(dir / "auto");
    // The argument is one comma-separated list: port 1, mapped just above, then the speed, and the
    // target folder as its last field.
    r = s5tool({"autoload", "1,57600,-,x,x,x,1," + (dir / "auto").string()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "history (" + (dir / "archives" / "history.sqlite").string() + "): ")) << r.out;

    // The store in the archive folder is the default of every history command.
    r = s5tool({"history", "import", first, second});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "second.ss5: already in the history")) << r.out;
    EXPECT_TRUE(contains(r.out, "first.ss5: already in the history")) << r.out; // the same image
    r = s5tool({"history", "meters"});
    EXPECT_TRUE(contains(r.out, "meter 10000")) << r.out;

    // The setting "history_db" wins over the archive folder.
    const std::string other = (dir / "other.sqlite").string();
    // The "history" switch is missing from this text, and the import must work all the same: the
    // switch governs the import after a download, not the history command. The archive folder
    // stays set, so that the two possible stores really compete.
    write_settings(config.path(), arcdir + "\"history_db\"=\"" + other + "\"\n");
    r = s5tool({"history", "import", first});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "history: " + other)) << r.out;
    // The other store starts empty, so the same file that was already known to the first store is
    // now taken in as new.
    EXPECT_TRUE(contains(r.out, "first.ss5: meter 10000: ")) << r.out;
}

} // namespace
