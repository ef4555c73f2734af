// s5tool autoload against the simulator: attempts that fail first and then
// succeed (direct line and RS-485), a run whose attempts all fail, a refused
// argument; the saved file loads back to the meter's image.
#include "archive_gen.h"
#include "config_dir.h"
#include "run_program.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct autoload_fixture {
    explicit autoload_fixture(std::vector<std::string> sim_args) : sim(std::move(sim_args)) {
        config.map_port(1, sim.pty_path());
        char pattern[] = "/tmp/s5tool_autoloadXXXXXX";
        dir = mkdtemp(pattern);
        folder = dir / "archives";
        fs::create_directory(folder);
    }
    ~autoload_fixture() { fs::remove_all(dir); }
    surel::test::program_result run(const std::string& fields) {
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
    fs::path dir, folder;
};

// The image of an archive file as the library loads it.
std::vector<uint8_t> image_of_file(const fs::path& file) {
    uint8_t name[256], out_name[256], ok = 0, slot = 0;
    const std::string path = file.string();
    name[0] = uint8_t(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    if (s5_load_arc(name, out_name, 255, &ok, 5, &slot) != 0 || !ok)
        return {};
    std::vector<uint8_t> image(size_t(s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, nullptr)));
    s5_image_bytes(slot, image.data(), int32_t(image.size()), nullptr, nullptr, nullptr);
    s5_free_data(slot);
    return image;
}

// DD_MM_YY__H.ss5 of the local clock now or a minute ago (the hour may turn during a run).
bool named_after_this_hour(const fs::path& file) {
    for (std::time_t t : {std::time(nullptr), std::time(nullptr) - 60}) {
        std::tm now{};
        localtime_r(&t, &now);
        char name[32];
        std::snprintf(name, sizeof name, "%02d_%02d_%02d__%d.ss5", now.tm_mday, now.tm_mon + 1, now.tm_year % 100,
                      now.tm_hour);
        if (file.filename() == name)
            return true;
    }
    return false;
}

} // namespace

TEST(S5toolAutoload, DirectLineFirstAttemptFailsSecondSaves) {
    autoload_fixture f({"--fail-downloads", "1"});
    const auto r = f.run("1,57600,-,x,x,x,3");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Autoload archive Surel-5: try 1 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ERROR WHEN DOWNLOADING ARCHIVE"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Autoload archive Surel-5: try 2 of 3"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("try 3 of 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Downloading and saving archive successfully complete"), std::string::npos) << r.out;
    const auto files = f.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(named_after_this_hour(files[0])) << files[0];
    EXPECT_NE(r.out.find("saved " + files[0].string()), std::string::npos) << r.out;
    s5sim::gen_options g;
    g.service_area = false; // the simulator's default meter
    EXPECT_EQ(image_of_file(files[0]), s5sim::render(s5sim::make_model(g)));
}

TEST(S5toolAutoload, NetworkMeterFirstAttemptFailsWithItsMessage) {
    autoload_fixture f({"--mode", "network", "--addresses", "7", "--fail-downloads", "1"});
    const auto r = f.run("1,9600,7,a,b,c,2");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("COM1 9600 bit/s, address 7"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MODBUS error № 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("try 2 of 2"), std::string::npos) << r.out;
    const auto files = f.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(image_of_file(files[0]).size(), 1024u * 36u);
}

TEST(S5toolAutoload, EveryAttemptFailsAndNothingIsSaved) {
    autoload_fixture f({"--silent"});
    const auto r = f.run("1,57600,-,x,x,x,2");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("try 2 of 2"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind("ERROR WHEN DOWNLOADING ARCHIVE"), r.out.find("ERROR WHEN DOWNLOADING ARCHIVE", r.out.find("try 2 of 2")));
    EXPECT_NE(r.out.find("no archive saved"), std::string::npos) << r.out;
    EXPECT_TRUE(f.files().empty());
}

TEST(S5toolAutoload, RefusedArgumentsExitWithTwo) {
    autoload_fixture f({"--silent"});
    for (const std::string fields : {"7,9600,-,x,x,x,1", "1,9600,100,x,x,x,1", "1,9600,-,x,x,1"}) {
        const auto r = f.run(fields);
        EXPECT_EQ(r.status, 2) << fields << r.err;
        EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    }
    const auto missing = surel::test::run_program(S5TOOL_PATH, {"autoload", "1,9600,-,x,x,x,1,/no/such/folder"}, f.dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(f.files().empty());
}
