// s5tool download --retries over a line that damages every 500th frame: the
// download with retries saves the meter's archive, the one without ends with
// the checksum failure; --retries without --address is a usage error. The
// fleet reader (s5tool collect) takes the same option.
#include "config_dir.h"
#include "run_program.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(S5toolRetries, ABadFrameIsRetriedOnlyWhenAsked) {
    surel::test::scoped_config_dir dir;
    // One simulator serves both downloads, so they differ only in --retries and the output name.
    // The archive has to be long enough to reach a damaged frame; with a much smaller one the
    // plain run could succeed and the test would fail.
    surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--memory-code", "2", "--bad-frame-every", "500"});
    const std::filesystem::path work = dir.path();
    const std::vector<std::string> line{"download", "--device", sim.pty_path(), "--speed", "57600", "--address", "7",
                                        "--quiet"};

    auto plain = line;
    plain.insert(plain.end(), {"-o", (work / "plain.ss5").string()});
    const auto failed = surel::test::run_program(S5TOOL_PATH, plain, work);
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    // The failed download must leave nothing under the requested name, so a partial archive cannot
    // be taken for a whole one.
    EXPECT_FALSE(std::filesystem::exists(work / "plain.ss5"));

    auto retried = line;
    retried.insert(retried.end(), {"--retries", "3", "-o", (work / "retried.ss5").string()});
    const auto saved = surel::test::run_program(S5TOOL_PATH, retried, work);
    EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(work / "retried.ss5"));

    const auto misuse = surel::test::run_program(S5TOOL_PATH, {"download", "--retries", "2"}, work);
    EXPECT_EQ(misuse.status, 2);
}

TEST(S5toolRetries, CollectRetriesABadFrameOnlyWhenAsked) {
    surel::test::scoped_config_dir dir;
    surel::test::sim_process sim({"--mode", "network", "--addresses", "7", "--bad-frame-every", "500"});
    const std::filesystem::path work = dir.path();
    // Both runs name the same database, so the second also has to work with whatever the failed
    // one left there.
    const std::vector<std::string> line{"collect", "--device", sim.pty_path(), "--addresses", "7",
                                        "--db", (work / "history.sqlite").string()};

    const auto failed = surel::test::run_program(S5TOOL_PATH, line, work);
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    // The failed address is looked for in standard output, where collect prints its results, not
    // in the error stream.
    EXPECT_NE(failed.out.find("failed addresses: 7"), std::string::npos) << failed.out;

    auto retried = line;
    retried.insert(retried.end(), {"--retries", "3"});
    const auto read = surel::test::run_program(S5TOOL_PATH, retried, work);
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    EXPECT_NE(read.out.find("address 7: serial "), std::string::npos) << read.out;

    // One value is too large, one negative and one not a number. No device is named, so these runs
    // never involve the simulator, and the exit status alone is checked.
    for (const char* bad : {"100", "-1", "x"}) {
        const auto misuse = surel::test::run_program(S5TOOL_PATH, {"collect", "--addresses", "7", "--retries", bad}, work);
        EXPECT_EQ(misuse.status, 2) << bad;
    }
}

} // namespace
