// s5tool info on archive files written by the library, and s5tool download -o
// against the simulator: the printed figures are the generator's model.
#include "archive_gen.h"
#include "config_dir.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A status of -1 means that the program did not exit by itself, for example because a signal ended
// it; 127 means that it could not be started.
struct run_result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so a wrong path shows up only in the
// comparison made with the text.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs s5tool with these arguments (no shell) and collects its output.
run_result run_s5tool(const std::vector<std::string>& args, const fs::path& dir) {
    // Both files are reused by every run in the same folder and emptied when it starts. The texts
    // are therefore copied into the result, which stays valid after the next run.
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The streams are redirected in the child only, so the test's own output is untouched. The
        // open descriptors survive execv, which is how the program comes to write into these
        // files.
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        // By convention the first entry is the program's own path, and execv needs a null pointer
        // as the last. Dropping const is harmless, since execv does not change the strings, and
        // they live in args until the call.
        std::vector<char*> argv{const_cast<char*>(S5TOOL_PATH)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(S5TOOL_PATH, argv.data());
        ::_exit(127);
    }
    run_result r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit gives the program's own code. A death by signal has no such code and becomes
    // -1, which no expected status in these tests equals.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_text(out);
    r.err = read_text(err);
    return r;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class S5toolInfo : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("s5tool_info_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes the archive file through the library's own calls: the image is loaded into a slot,
    // the slot is saved under a name, and the slot is released. The code and service arguments
    // must match the options the image was rendered with, since nothing here compares them.
    void save_image(const std::vector<uint8_t>& image, uint8_t code, uint8_t service,
                    const std::string& name) {
        uint8_t slot = 0, ok = 0, pname[256], out[256];
        // The library takes the last index and the number of 36-byte blocks, not the size: an
        // image of 1024 blocks has 36864 bytes and is passed as 36863 and 1024. If loading fails,
        // the function returns at once, before the slot number is used.
        ASSERT_EQ(s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1),
                                       int32_t(image.size() / 36), code, service),
                  0);
        const std::string path = (dir / name).string();
        // The name goes over as a counted string: a 40-character path is stored as the byte 40
        // followed by its characters, with no terminator. One length byte and a buffer of 256
        // limit the path to 255 characters.
        pname[0] = uint8_t(path.size());
        std::memcpy(pname + 1, path.data(), path.size());
        EXPECT_EQ(s5_save_arc(slot, pname, out, 255, &ok), 1);
        EXPECT_EQ(ok, 1);
        s5_free_data(slot);
    }
};

// Number of valid periods of a model archive and its first and last start.
struct range {
    // While count is 0, first and last hold no period and must not be used.
    int count = 0;
    s5sim::meter_time first, last;
};
// Finds the earliest and latest start by comparing all headers, so it does not depend on the order
// in which they are stored. Empty headers are skipped and not counted.
range valid_range(const s5sim::archive& a) {
    range r;
    // Tuples compare field by field from the year down, so 14 December 23:00 comes before 15
    // December 13:00: the day decides before the hour is looked at. Minutes are left out.
    auto key = [](const s5sim::meter_time& t) { return std::tuple(t.year, t.month, t.day, t.hour); };
    for (const auto& h : a.headers) {
        if (!h)
            continue;
        if (r.count == 0 || key(h->start) < key(r.first))
            r.first = h->start;
        if (r.count == 0 || key(r.last) < key(h->start))
            r.last = h->start;
        // Raised only after both comparisons, because a count of 0 is what makes the first header
        // found become both the earliest and the latest.
        ++r.count;
    }
    return r;
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

TEST_F(S5toolInfo, PrintsParametersDescriptorsPeriodsAndEventsOfTheModel) {
    s5sim::gen_options o;
    o.memory_code = 2;
    o.months = 12;
    o.days = 40;
    o.seed = 5;
    o.serial = 77321;
    const s5sim::image_model model = s5sim::make_model(o);
    // The 2 repeats the memory code set in the options above; change the two together.
    save_image(s5sim::render(model), 2, 1, "arc.ss5");

    // The file was saved as arc.ss5 but is named here without its extension, which the tool has to
    // add.
    const run_result r = run_s5tool({"info", (dir / "arc").string()}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& out = r.out;
    const auto& d = model.device;
    const std::string volume =
        std::to_string(d.total_volume / 1000) + "." + std::to_string(1000 + d.total_volume % 1000).substr(1);
    EXPECT_TRUE(contains(out, "total volume:   " + volume + " m3")) << out;
    EXPECT_TRUE(contains(out, "date and time:  15.12.2008 13:27")) << out;
    EXPECT_TRUE(contains(out, "medium:         Water/steam")) << out;
    EXPECT_TRUE(contains(out, "archive serial number: 77321")) << out;
    EXPECT_TRUE(contains(out, "memory: 64 KB")) << out;
    EXPECT_TRUE(contains(out, "hour archive:      40 days,   m3, headers at " +
                                  std::to_string(model.hour.start_address)))
        << out;
    // A header of the hour archive covers one day and a header of the minute archive one hour.
    // That is why the hour archive is counted in days here and the minute archive in hours below.
    const range days = valid_range(model.hour);
    EXPECT_TRUE(contains(out, "hour archive:   " + std::to_string(days.count) + " of 40 days valid, " +
                                  std::to_string(days.first.year) + "-" + two(days.first.month) + "-" +
                                  two(days.first.day) + " .. 2008-12-15"))
        << out;
    const range hours = valid_range(model.minute);
    EXPECT_TRUE(contains(out, "minute archive: " + std::to_string(hours.count) + " of " +
                                  std::to_string(model.minute.count) + " hours valid"))
        << out;
    EXPECT_TRUE(contains(out, ".. 2008-12-15 13:00")) << out;
    // The ring may have empty places, so the filled ones are counted; the size of the ring would
    // be too high.
    const int events = int(std::count_if(model.events.begin(), model.events.end(),
                                         [](const auto& e) { return e.has_value(); }));
    EXPECT_TRUE(contains(out, "events: " + std::to_string(events) + " (ring position " +
                                  std::to_string(model.event_position) + ")"))
        << out;
}

TEST_F(S5toolInfo, DamagedAndMissingFiles) {
    s5sim::gen_options o;
    o.service_area = false;
    auto image = s5sim::render(s5sim::make_model(o));
    // Byte 10 of block 4, counting blocks from 0, is at offset 154. Flipping one bit moves the sum
    // by 64 up or down, so the checksum cannot come out right by chance.
    image[4 * 36 + 10] ^= 0x40; // block 4 no longer sums to 255
    save_image(image, 1, 0, "damaged.ss5");
    run_result r = run_s5tool({"info", (dir / "damaged.ss5").string()}, dir);
    // A damaged block is something the tool reports, not a reason to fail: the text names the
    // block and the exit status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "archive descriptors: checksum error in block 4")) << r.out;
    EXPECT_TRUE(contains(r.out, "events: none (the image has no service area)")) << r.out;

    // The name has no extension, and the message must show the full name that was looked for, with
    // .ss5 added.
    r = run_s5tool({"info", (dir / "absent").string()}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "File " + (dir / "absent.ss5").string() + " not found")) << r.err;
}

TEST_F(S5toolInfo, DownloadSavesAnArchiveFileAndKeepsAnExistingOne) {
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim({"--memory-code", "1", "--service-area", "--seed", "9"});
    const std::string target = (dir / "meter").string();
    run_result r = run_s5tool({"download", "--device", sim.pty_path(), "--quiet", "-o", target}, dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "archive file written to " + target + ".ss5")) << r.out;

    // Builds the simulator's image a second time from the same seed and service area, so the two
    // sets of options have to be kept alike.
    s5sim::gen_options o;
    o.service_area = true;
    o.seed = 9;
    const auto image = s5sim::render(s5sim::make_model(o));
    const std::string bytes = read_text(target + ".ss5");
    // The file is one 36-byte block longer than the image, so 1024 blocks make a file of 1025. The
    // extra block comes first, and for that reason the comparison starts at byte 36.
    ASSERT_EQ(bytes.size(), (image.size() / 36 + 1) * 36);
    EXPECT_EQ(std::memcmp(bytes.data() + 36, image.data(), image.size()), 0);

    // A second download does not replace the file unless asked to, and is
    // refused before it starts.
    const auto before = fs::last_write_time(target + ".ss5");
    r = run_s5tool({"download", "--device", sim.pty_path(), "--quiet", "-o", target}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "exists (use --overwrite to replace it)")) << r.err;
    // An unchanged file alone would also result from a download that ran and was then thrown away.
    // The missing task line shows that the meter was not read at all.
    EXPECT_FALSE(contains(r.out, "Task is executed")) << r.out;
    EXPECT_EQ(fs::last_write_time(target + ".ss5"), before);
    r = run_s5tool({"download", "--device", sim.pty_path(), "--quiet", "--overwrite", "-o", target},
                   dir);
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
