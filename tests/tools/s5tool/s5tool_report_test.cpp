// s5tool report, events and csv on a small hand-made image: the printed
// reports are compared with the expected texts kept beside this test, and on
// a generated image the printed increments with the raw records.
#include "archive_gen.h"
#include "config_dir.h"
#include "image_slot.h"
#include "run_program.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<uint8_t>;

uint8_t bcd(int v) { return s5sim::to_bcd(unsigned(v)); }

// The lowest byte goes first, and anything above n bytes is dropped: le(912, 3) gives 0x90, 0x03,
// 0x00.
bytes le(uint64_t v, int n) {
    bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reading of the hour archive at the end of hour H after 1 March 2008 00:00, in litres.
int32_t hour_reading(int h) { return 1000000 + 500 * (h + 1) + ((h + 1) % 3) * 25; }

// One record of an archive: counter, an unused 16-bit value, flags.
bytes record(int32_t counter, uint8_t flags = 0) { return cat({le(uint32_t(counter), 4), {0, 0, flags}}); }

// A meter with one month of the day archive (5 days), two days of the hour
// archive stored out of order, one hour of the minute archive in tons with a
// damaged record, and eight events.
bytes fixture_image() {
    s5sim::image_builder b(1, true);
    b.put_group(0, le(123456789, 4));
    b.put_group(5, le(3601800, 4));
    b.put_group(10, bytes{3});
    b.put_group(12, bytes{0});
    b.put_group(18, le(123, 2));
    b.put_group(21, bytes{0x27, 0x13, 0x15, 0x03});
    b.put_group(26, bytes{1});
    b.put_group(28, le(1000, 3));
    b.put(41, bytes{36});
    // Each of these three entries holds a header count, the address of the first header and a last
    // byte, which is 4 for the minute archive in tons: one day header at 256, two hour headers at
    // 512, one minute header at 912. Move a header below and its entry here must follow.
    b.put_group(128, cat({le(1, 2), le(256, 3), {0}}));
    b.put_group(135, cat({le(2, 2), le(512, 3), {0}}));
    b.put_group(142, cat({le(1, 2), le(912, 3), {4}}));
    // Day archive: March 2008, readings at the end of days 1..5.
    b.put_group(256, cat({{36, 0x03, 0, 0}, le(264, 3)}));
    const int32_t day_readings[] = {1012000, 1025500, 1037000, 1050250, 1061000};
    for (int j = 0; j < 5; ++j) b.put_group(264 + 8 * j, record(day_readings[j]));
    // Hour archive: 2 March first, then 1 March.
    b.put_group(512, cat({{36, 0x03, 0x02, 0}, le(528, 3)}));
    // A header is year, month, day and hour, then the address of its first record; the year counts
    // from 1972, so 36 is 2008. This second header points to the later block of records, which
    // puts 1 March behind 2 March in the image.
    b.put_group(520, cat({{36, 0x03, 0x01, 0}, le(720, 3)}));
    // The blocks touch: 2 March fills 528 to 719, 1 March 720 to 911, and the minute header
    // follows at 912, so a 25th record would run into its neighbour. The counter runs on across
    // midnight through 24 + k, with hourly increments cycling through 525, 450 and 525 litres.
    for (int k = 0; k < 24; ++k) {
        // Record k is read at the end of its hour, so the flagged readings are those of 04:00 and
        // 05:00 on 1 March and of 11:00 and 12:00 on 2 March.
        const uint8_t flags1 = k == 3 ? 1 : k == 4 ? 2 : 0;
        const uint8_t flags2 = k == 10 ? 0x80 : k == 11 ? 3 : 0;
        b.put_group(720 + 8 * k, record(hour_reading(k), flags1));
        b.put_group(528 + 8 * k, record(hour_reading(24 + k), flags2));
    }
    // Minute archive in tons (kilograms stored): 2 March 2008, 10:00..11:00.
    b.put_group(912, cat({{36, 0x03, 0x02, 0x10}, le(920, 3)}));
    // Record 14, the reading of 10:15, is left unwritten and serves as the damaged one. It lies
    // inside the 10:05 to 10:30 window of the minute report, so that report has to deal with the
    // gap.
    for (int m = 0; m < 60; ++m)
        if (m != 14) b.put_group(920 + 8 * m, record(5000000 + 2000 * (m + 1) + (m % 4) * 150));
    // Events, oldest at ring position 0.
    struct ev {
        int kind, day, hour, minute;
    } events[] = {{0, 1, 3, 30}, {1, 1, 3, 50}, {2, 1, 4, 10}, {3, 1, 4, 40},
                  {4, 2, 9, 0},  {5, 2, 9, 5},  {0, 2, 10, 0}, {1, 2, 11, 0}};
    for (int r = 0; r < 8; ++r) {
        const ev& e = events[r];
        // Four events share a block of 32 addresses, 8 apart: event 5 goes to block 1027 at offset
        // 8, address 32872. Minute, hour and day are stored in that order, the reverse of the
        // struct's fields.
        b.put_group(32 * (1026 + r / 4) + 8 * (r % 4),
                    bytes{uint8_t(e.kind), bcd(e.minute), bcd(e.hour), bcd(e.day), 0x03, 36, 0});
    }
    b.put(32 * 1087 + 30, bytes{0, 255});
    return b.blocks();
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class S5toolReport : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders, which TearDown deletes whole.
        dir = fs::temp_directory_path() / ("s5tool_report_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        const bytes image = fixture_image();
        // The same image is stored twice, bare here and as an .ss5 archive below, so the tests can
        // feed the tool both forms. The unnamed stream closes at the end of the statement, so the
        // bytes are on file before any run reads them.
        std::ofstream(dir / "image.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        save_archive(image, 1, 1, dir / "fixture.ss5");
    }
    void TearDown() override { fs::remove_all(dir); }

    static void save_archive(const bytes& image, uint8_t code, uint8_t service, const fs::path& path) {
        // A failed ASSERT leaves only this helper, which must return void for it to compile.
        // Called from SetUp, it makes gtest skip the test body; called from a body, it lets the
        // caller carry on.
        ASSERT_TRUE(surel::test::save_image_file(image, code, service, path.string())) << path;
    }
    surel::test::program_result s5tool(const std::vector<std::string>& args) const {
        return surel::test::run_program(S5TOOL_PATH, args, dir);
    }
    static std::string expected(const std::string& name) { return read_file(fs::path(FIXTURE_DIR) / name); }

    // As a member it is built before SetUp and destroyed after TearDown, so one configuration
    // folder spans all the runs of a test.
    surel::test::scoped_config_dir config;
    fs::path dir;
};

TEST_F(S5toolReport, PrintsTheReportsTheViewerShows) {
    const std::string file = (dir / "fixture.ss5").string();
    const std::string raw = (dir / "image.bin").string();
    struct {
        std::vector<std::string> args;
        const char* expected;
    } cases[] = {
        {{"report", file, "--date-format", "dd.MM.yyyy"}, "report_hour_ru.txt"},
        {{"report", raw, "--kind", "minute", "--lang", "en", "--date-format", "M/d/yyyy", "--from",
          "2008-03-02T10:05", "--to", "2008-03-02T10:30", "--description", "Boiler house 2"},
         "report_minute_en.txt"},
        {{"report", file, "--kind", "day", "--lang", "en", "--date-format", "yyyy-MM-dd", "--template",
          FIXTURE_DIR "/delta.s5t"},
         "report_day_en_delta.txt"},
        {{"events", file, "--date-format", "dd.MM.yyyy"}, "events_ru.txt"},
        {{"events", raw, "--lang", "en", "--date-format", "dd.MM.yyyy", "--hide", "power-on,time-set",
          "--total", "power-off", "--from", "2008-03-01T03:40", "--to", "2008-03-02T10:30"},
         "events_en.txt"},
    };
    // Output is compared byte for byte, and the error stream must be empty, so even a warning
    // beside a correct report fails the case. In the last case the period shuts out the first
    // event, at 03:30, and the final one, at 11:00.
    for (const auto& c : cases) {
        const auto r = s5tool(c.args);
        EXPECT_EQ(r.status, 0) << c.expected << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.expected;
        EXPECT_EQ(r.out, expected(c.expected)) << c.expected;
    }
}

TEST_F(S5toolReport, WritesCsvAndRefusesBadInput) {
    const std::string file = (dir / "fixture.ss5").string();
    const auto csv = s5tool({"csv", file, "--kind", "hour", "--to", "2008-03-01T05:00", "-o", (dir / "out.csv").string()});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(read_file(dir / "out.csv"), expected("hour.csv"));

    // Status 2 stands for a mistake in the arguments and 1 for a file that cannot be read. An
    // impossible date such as 30 February and text that is no date at all must give different
    // messages.
    struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } refusals[] = {
        {{"report", file, "--kind", "week"}, 2, "--kind takes minute, hour or day"},
        {{"report", file, "--from", "2008-02-30T00:00"}, 2, "no such date"},
        {{"report", file, "--from", "yesterday"}, 2, "--from takes YYYY-MM-DDTHH:MM"},
        {{"report", (dir / "missing.ss5").string()}, 1, "No such file or directory"},
        {{"report", file, "--template", (dir / "missing.s5t").string()}, 1, "cannot read the template"},
        {{"events", file, "--hide", "noise"}, 2, "--hide takes"},
        {{"report"}, 2, "give one archive file"},
    };
    for (const auto& c : refusals) {
        const auto r = s5tool(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A refused template: the message, then the report with the standard template.
    std::ofstream(dir / "bad.s5t") << "not a template\n";
    const auto bad = s5tool({"report", file, "--lang", "en", "--date-format", "dd.MM.yyyy", "--template",
                             (dir / "bad.s5t").string()});
    EXPECT_EQ(bad.status, 0);
    EXPECT_NE(bad.err.find("It is not a Surel-5 template"), std::string::npos) << bad.err;
    // Both runs share every option except the template, so equal output shows that the refused
    // template left no trace in the report.
    EXPECT_EQ(bad.out, s5tool({"report", file, "--lang", "en", "--date-format", "dd.MM.yyyy"}).out);
}

// Readings by the minute they were taken at (minutes since 1972), from the model.
std::map<int64_t, int32_t> model_readings(const s5sim::archive& a, int64_t unit) {
    std::map<int64_t, int32_t> out;
    for (const auto& h : a.headers) {
        if (!h) continue;
        // Days are counted from 1 January 1970 by sys_days. The CSV check builds its keys with the
        // same clock, and the two must stay alike for the lookups to match.
        const int64_t days = int64_t(std::chrono::sys_days{std::chrono::year{h->start.year} /
                                                           h->start.month / h->start.day}
                                         .time_since_epoch()
                                         .count());
        const int64_t start = days * 1440 + h->start.hour * 60;
        // Record j is taken at the end of its interval, hence j + 1: with a unit of 60, the first
        // record after a 00:00 start gets the key for 01:00. Absent records and those with flag
        // 0x80 get no key, so they count as no reading.
        for (std::size_t j = 0; j < h->records.size(); ++j)
            if (h->records[j] && !(h->records[j]->flags & 0x80))
                out[start + unit * int64_t(j + 1)] = h->records[j]->counter;
    }
    return out;
}

TEST_F(S5toolReport, IncrementsAgreeWithTheRawRecordsOfASimulatorImage) {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.months = 2;
    o.days = 10;
    o.seed = 9;
    o.hour_units = 0;
    const s5sim::image_model model = s5sim::make_model(o);
    save_archive(s5sim::render(model), 1, 1, dir / "sim.ss5");
    const auto r = s5tool({"csv", (dir / "sim.ss5").string(), "--kind", "hour"});
    ASSERT_EQ(r.status, 0) << r.err;

    const auto readings = model_readings(model.hour, 60);
    const double scale = std::pow(10.0, model.device.volume_scale);
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line); // heading
    int rows = 0, checked = 0;
    while (std::getline(lines, line)) {
        ++rows;
        int y, mo, d, h, mi;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d-%d-%dT%d:%d,", &y, &mo, &d, &h, &mi), 5) << line;
        const int64_t at = int64_t(std::chrono::sys_days{std::chrono::year{y} / mo / d}.time_since_epoch().count()) *
                               1440 + h * 60 + mi;
        const auto cur = readings.find(at);
        std::vector<std::string> f;
        std::stringstream fields(line);
        // getline yields no field after a trailing comma, so a row with an empty reading may split
        // into one field or more. The check for hours without a reading accepts both shapes.
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (cur == readings.end()) {
            EXPECT_TRUE(f.size() < 2 || f[1].empty()) << line;
            continue;
        }
        const auto prev = readings.find(at - 60);
        // The increment is expected to be zero when the hour before has no reading, as at the
        // start of the archive or after a gap; it is not taken from an older reading.
        const double dv = prev == readings.end() ? 0.0 : (cur->second - prev->second) / scale;
        ASSERT_GE(f.size(), 4u) << line;
        // The tolerance is 0.001 up to a reading of 10000 and then grows in proportion, 0.005 at
        // 50000, to allow for fewer printed decimals or rounding in large values.
        EXPECT_NEAR(std::stod(f[1]), cur->second / scale, 1e-3 * std::max(1.0, cur->second / scale / 1e4)) << line;
        EXPECT_NEAR(std::stod(f[2]), dv, 2e-3) << line;
        ++checked;
    }
    // These guard against an empty pass: without them a CSV with only a heading, or one with
    // nearly all readings blank, would satisfy the loop. With 240 rows, at least 121 must have
    // been compared.
    EXPECT_GT(rows, 200);
    EXPECT_GT(checked, rows / 2);
}

} // namespace
