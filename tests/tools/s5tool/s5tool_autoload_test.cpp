// s5tool autoload against the simulator: attempts that fail first and then
// succeed (direct line and RS-485), a run whose attempts all fail, a refused
// argument; the saved file loads back to the meter's image.
#include "archive_gen.h"
#include "config_dir.h"
#include "run_program.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Connects port 1 of a private configuration to a simulated meter and gives each test its own
// archive folder. The config and sim members are built before the constructor body uses them.
struct autoload_fixture {
    explicit autoload_fixture(std::vector<std::string> sim_args) : sim(std::move(sim_args)) {
        config.map_port(1, sim.pty_path());
        // mkdtemp writes the chosen name into this array, so it cannot be a constant.
        char pattern[] = "/tmp/s5tool_autoloadXXXXXX";
        dir = mkdtemp(pattern);
        folder = dir / "archives";
        fs::create_directory(folder);
    }
    ~autoload_fixture() { fs::remove_all(dir); }
    surel::test::program_result run(const std::string& fields) {
        // The folder is the last field: "1,57600,-,x,x,x,2" becomes
        // "1,57600,-,x,x,x,2,/tmp/.../archives". The number before it is how many attempts are
        // allowed.
        return surel::test::run_program(S5TOOL_PATH, {"autoload", fields + "," + folder.string()}, dir);
    }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder))
            out.push_back(e.path());
        return out;
    }
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim;
    // Archives go into a folder below dir, so a test can keep helper files in dir without files()
    // listing them.
    fs::path dir, folder;
};

// The image of an archive file as the library loads it.
std::vector<uint8_t> image_of_file(const fs::path& file) {
    // The library takes names with their length in the first byte and the characters after it,
    // which limits a path to 255 bytes.
    uint8_t name[256], out_name[256], ok = 0, slot = 0;
    const std::string path = file.string();
    name[0] = uint8_t(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    // Both the return value and the ok byte must report success; otherwise the result is an empty
    // image.
    if (s5_load_arc(name, out_name, 255, &ok, 5, &slot) != 0 || !ok)
        return {};
    // The first call has no buffer and just returns the size; the second fills the buffer.
    std::vector<uint8_t> image(size_t(s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, nullptr)));
    s5_image_bytes(slot, image.data(), int32_t(image.size()), nullptr, nullptr, nullptr);
    // The slot is given back once the bytes are copied out.
    s5_free_data(slot);
    return image;
}

// DD_MM_YY__H.ss5 of the local clock now or a minute ago (the hour may turn during a run).
bool named_after_this_hour(const fs::path& file) {
    // A run that starts at 14:59 and is checked at 15:00 has a file named for hour 14, which the
    // second candidate matches.
    for (std::time_t t : {std::time(nullptr), std::time(nullptr) - 60}) {
        std::tm now{};
        localtime_r(&t, &now);
        char name[32];
        // Day, month and year have two digits but the hour is not padded: 5 March 2009 at 9
        // o'clock gives 05_03_09__9.ss5.
        std::snprintf(name, sizeof name, "%02d_%02d_%02d__%d.ss5", now.tm_mday, now.tm_mon + 1, now.tm_year % 100,
                      now.tm_hour);
        if (file.filename() == name)
            return true;
    }
    return false;
}

// DD_MM_YY__H.ss5 of the local clock now.
std::string this_hour_name() {
    // Tests put something in the tool's way under this name, so it must follow the same pattern
    // the tool uses for its archive.
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    char name[32];
    std::snprintf(name, sizeof name, "%02d_%02d_%02d__%d.ss5", now.tm_mday, now.tm_mon + 1, now.tm_year % 100,
                  now.tm_hour);
    return name;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// What stands at the archive's name is checked as "download -o" checks it,
// before the download: a symbolic link is never written through, another
// file never replaced, a path the library cannot take refused at once.
TEST(S5toolAutoload, TargetsThatAreNotArchivesAreRefusedBeforeTheDownload) {
    autoload_fixture f({});
    // The second target does not exist. If the tool wrote through the link, the file would appear,
    // which the loop checks for.
    const fs::path victim = f.dir / "victim.conf", dangling = f.dir / "created_through_link";
    std::ofstream(victim) << "precious";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* message;
    } cases[] = {
        {"link to a file", [&](const fs::path& at) { fs::create_symlink(victim, at); }, "symbolic link"},
        {"link to nothing", [&](const fs::path& at) { fs::create_symlink(dangling, at); }, "symbolic link"},
        {"plain file", [](const fs::path& at) { std::ofstream(at) << "notes"; }, "it is never replaced"},
    };
    for (const auto& c : cases) {
        const fs::path at = f.folder / this_hour_name();
        c.plant(at);
        // Two attempts are allowed, so the log can show that a refusal is final and is not tried
        // again.
        const auto r = f.run("1,57600,-,x,x,x,2");
        EXPECT_EQ(r.status, 1) << c.name << ": " << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << ": " << r.out;
        EXPECT_EQ(r.out.find("try 2 of 2"), std::string::npos) << "no second attempt: " << r.out;
        // A percent sign in the output would be download progress.
        EXPECT_EQ(r.out.find("%"), std::string::npos) << "no download: " << r.out;
        EXPECT_EQ(read_text(victim), "precious");
        EXPECT_FALSE(fs::exists(dangling));
        // Removes the link itself, not its target, and frees the name for the next case.
        fs::remove(at);
    }
    EXPECT_EQ(read_text(victim), "precious");

    // A folder whose path leaves no room for the file name.
    fs::path deep = f.dir / std::string(200, 'a') / std::string(60, 'b');
    // Each folder name is within the file system's limit for one name, but together they take the
    // path over 255 bytes.
    fs::create_directories(deep);
    // Called directly because the fixture's run would add its own folder.
    const auto r = surel::test::run_program(S5TOOL_PATH, {"autoload", "1,57600,-,x,x,x,1," + deep.string()}, f.dir);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("longer than 255 bytes"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("%"), std::string::npos) << "no download: " << r.out;
}

// A save that fails at the end keeps the downloaded image in the settings folder.
TEST(S5toolAutoload, FailedSaveKeepsTheImage) {
    // Pacing makes the download last long enough to interfere with. At ten bits a byte, 1024
    // blocks of 36 bytes take 6.4 s at 57600 bit/s.
    autoload_fixture f({"--pace"});
    const fs::path at = f.folder / this_hour_name();
    // The name is taken by a link while the paced download runs.
    std::thread plant([&] {
        // The delay lets the check before the download find the name free; the link must be there
        // by the time the archive is saved.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        fs::create_symlink(f.dir / "elsewhere.ss5", at);
    });
    const auto r = f.run("1,57600,-,x,x,x,1");
    // Joined before any assertion: leaving the test with the thread still joinable would end the
    // whole program.
    plant.join();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("symbolic link"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(f.dir / "elsewhere.ss5"));
    std::vector<fs::path> kept;
    // rfind with position 0 tests whether the name starts with the prefix.
    for (const auto& e : fs::directory_iterator(f.config.path()))
        if (e.path().filename().string().rfind("recovered-", 0) == 0)
            kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    // The user has to learn from the output where the rescued image is.
    EXPECT_NE(r.out.find(kept[0].string()), std::string::npos) << r.out;
    s5sim::gen_options g;
    g.service_area = false;
    // The kept file must load like any archive and hold the complete image of the simulated meter.
    EXPECT_EQ(image_of_file(kept[0]), s5sim::render(s5sim::make_model(g)));
}

// A port that cannot be opened says why in the log.
TEST(S5toolAutoload, TheLogNamesThePortsProblem) {
    autoload_fixture f({"--silent"});
    // The path exists and can be opened, so the tool has to notice that it is not a serial port.
    const fs::path not_a_port = f.dir / "regular_file";
    std::ofstream(not_a_port) << "x";
    f.config.map_port(2, not_a_port.string());
    const auto r = f.run("2,57600,-,x,x,x,1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("not a serial device"), std::string::npos) << r.out;
}

TEST(S5toolAutoload, DirectLineFirstAttemptFailsSecondSaves) {
    // The simulator spoils the first download only, so the second of three attempts must succeed.
    autoload_fixture f({"--fail-downloads", "1"});
    const auto r = f.run("1,57600,-,x,x,x,3");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Autoload archive Surel-5: try 1 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR WHEN DOWNLOADING ARCHIVE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Autoload archive Surel-5: try 2 of 3"), std::string::npos) << r.out;
    // A success ends the run; the remaining attempt is not used.
    EXPECT_EQ(r.out.find("try 3 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Downloading and saving archive successfully complete"), std::string::npos) << r.out;
    const auto files = f.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(named_after_this_hour(files[0])) << files[0];
    EXPECT_NE(r.out.find("saved " + files[0].string()), std::string::npos) << r.out;
    s5sim::gen_options g;
    g.service_area = false; // the simulator's default meter
    // The generator gives the same bytes for the same options, so the simulator's image can be
    // made again here and compared.
    EXPECT_EQ(image_of_file(files[0]), s5sim::render(s5sim::make_model(g)));
}

TEST(S5toolAutoload, NetworkMeterFirstAttemptFailsWithItsMessage) {
    // The meter answers at address 7, which the third field of the argument below must name.
    autoload_fixture f({"--mode", "network", "--addresses", "7", "--fail-downloads", "1"});
    const auto r = f.run("1,9600,7,a,b,c,2");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("COM1 9600 bit/s, address 7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MODBUS error № 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("try 2 of 2"), std::string::npos) << r.out;
    const auto files = f.files();
    ASSERT_EQ(files.size(), 1u);
    // 1024 blocks of 36 bytes, 36864 in all.
    EXPECT_EQ(image_of_file(files[0]).size(), 1024u * 36u);
}

TEST(S5toolAutoload, EveryAttemptFailsAndNothingIsSaved) {
    autoload_fixture f({"--silent"});
    const auto r = f.run("1,57600,-,x,x,x,2");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("try 2 of 2"), std::string::npos) << r.out;
    // The last error message is also the first one after "try 2 of 2", so the final attempt
    // reports its failure exactly once.
    EXPECT_EQ(r.out.rfind("ERROR WHEN DOWNLOADING ARCHIVE"), r.out.find("ERROR WHEN DOWNLOADING ARCHIVE", r.out.find("try 2 of 2")));
    EXPECT_NE(r.out.find("no archive saved"), std::string::npos) << r.out;
    EXPECT_TRUE(f.files().empty());
}

TEST(S5toolAutoload, RefusedArgumentsExitWithTwo) {
    autoload_fixture f({"--silent"});
    // The three refusals are port 7, address 100, and an argument with one field too few.
    for (const std::string fields : {"7,9600,-,x,x,x,1", "1,9600,100,x,x,x,1", "1,9600,-,x,x,1"}) {
        const auto r = f.run(fields);
        // Status 2 marks an argument refused before any attempt, while a run whose attempts fail
        // ends with 1. The reason goes to standard error.
        EXPECT_EQ(r.status, 2) << fields << r.err;
        EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    }
    // A folder that does not exist is refused in the same way and is not created by the tool.
    const auto missing = surel::test::run_program(S5TOOL_PATH, {"autoload", "1,9600,-,x,x,x,1,/no/such/folder"}, f.dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(f.files().empty());
}
