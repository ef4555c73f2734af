// s5tool's network download, configuration and clock commands against the
// simulator: what a user sees and what reaches the meter.
#include "config_dir.h"
#include "run_program.h"
#include "signal_caught.h"
#include "sim_process.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using surel::test::run_program;

namespace {

// Ties a simulated meter to a settings folder for one test. Members are destroyed in reverse
// order, so the simulator goes first and the folder after it.
struct tool_on_sim {
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim;
    explicit tool_on_sim(const std::vector<std::string>& args) : sim(args) {}

    // Adds the simulator's device to every command, so tests name only what they are about. The
    // list is taken by value and the caller's copy stays reusable.
    surel::test::program_result run(std::vector<std::string> args) {
        args.insert(args.end(), {"--device", sim.pty_path()});
        return run_program(S5TOOL_PATH, args, config.path());
    }
};

// One meter at address 12 and an erase in two steps, so that there is a halfway point: the first
// test looks for the 50% in the progress.
const std::vector<std::string> network{"--mode", "network", "--addresses", "12", "--erase-steps", "2"};

} // namespace

TEST(S5toolMeter, ConfigWriteThenReadOverTheNetwork) {
    tool_on_sim t(network);
    // Lacks only --yes, so the refusal can have no other cause. The status is 2, as for other
    // mistakes on the command line.
    auto r = t.run({"config", "write", "--address", "12", "--day-months", "20", "--hour-days", "40",
                    "--minute-hours", "10", "--units", "m3,t,m3"});
    EXPECT_EQ(r.status, 2) << "refused without --yes";
    // Too deep for the memory: the layout read back below puts 20 months between addresses 256 and
    // 5376, which is 256 bytes a month. At that rate 200 months need 51200 bytes, more than the
    // whole 32 KB.
    r = t.run({"config", "write", "--address", "12", "--day-months", "200", "--hour-days", "40", "--minute-hours",
               "10", "--memory-kb", "32", "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    r = t.run({"config", "read", "--address", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("day archive: 12 months from address 256, m3\n"), std::string::npos)
        << "neither refused write reached the meter:\n" << r.out;

    r = t.run({"config", "write", "--address", "12", "--day-months", "20", "--hour-days", "40", "--minute-hours",
               "10", "--units", "m3,t,m3", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Progress is expected on the error stream and the result on standard output, so that a script
    // can read the result alone.
    EXPECT_NE(r.err.find("erasing: 50%"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("New configuration written\n"), std::string::npos) << r.out;

    r = t.run({"config", "read", "--address", "12"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared as a whole, so an added or reworded line fails too. The archives lie one after
    // another: the 40 days from 5376 to 13376 take 200 bytes each.
    EXPECT_EQ(r.out, "Configuration successfully loaded\n"
                     "memory: 32 KB\n"
                     "day archive: 20 months from address 256, m3\n"
                     "hour archive: 40 days from address 5376, t\n"
                     "minute archive: 10 hours from address 13376, m3\n"
                     "memory taken: 55 % (fits)\n");
}

// The memory size is the meter's: --memory-kb may only confirm it, and a
// refusal comes before the erase (the meter's configuration stays).
TEST(S5toolMeter, ConfigWriteChecksTheMeterFirst) {
    tool_on_sim t(network);
    // These depths are acceptable in themselves, as the last write of the test shows, so in each
    // case the memory size alone decides the outcome.
    const std::vector<std::string> depths{"config", "write", "--address", "12", "--day-months", "20",
                                          "--hour-days", "40", "--minute-hours", "10", "--yes"};
    const struct {
        const char* memory_kb;
        int status;
        const char* message;
    } cases[] = {
        {"128", 1, "the meter reports 32 KB of memory, not the 128 KB given: nothing written"},
        {"64", 1, "the meter reports 32 KB of memory, not the 64 KB given: nothing written"},
        {"48", 2, "--memory-kb: 48 not in {32,64,96,128}"},
    };
    for (const auto& c : cases) {
        auto args = depths;
        args.insert(args.end(), {"--memory-kb", c.memory_kb});
        const auto r = t.run(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Reads the meter after all three refusals: the 12 months it began with must still be there.
    auto r = t.run({"config", "read", "--address", "12"});
    EXPECT_NE(r.out.find("day archive: 12 months from address 256, m3\n"), std::string::npos) << r.out;
    auto args = depths;
    args.insert(args.end(), {"--memory-kb", "32"});
    r = t.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    r = t.run({"config", "read", "--address", "12"});
    EXPECT_NE(r.out.find("day archive: 20 months"), std::string::npos) << r.out;
}

// Ctrl-C while the meter erases: the program says what is left and what to
// do; a meter that reports an erase error says so.
TEST(S5toolMeter, ConfigWriteStoppedOrFailedDuringTheErase) {
    const std::vector<std::string> write{"config", "write", "--address", "12", "--day-months", "20",
                                         "--hour-days", "40", "--minute-hours", "10", "--yes", "--quiet"};
    {
        // An erase that does not finish keeps the program polling until the signal comes, so the
        // test does not depend on hitting a short moment.
        tool_on_sim t({"--mode", "network", "--addresses", "12", "--erase-stuck"});
        auto args = write;
        args.insert(args.end(), {"--device", t.sim.pty_path()});
        // A helper process sends Ctrl-C to the program once it polls the erase.
        const auto r = run_program(S5TOOL_PATH, args, t.config.path(), [] {
            // The function passed in has to run in the process that then becomes s5tool. Starting
            // the program there keeps the process id, so the id taken here is the one to signal
            // later.
            const pid_t program = ::getpid();
            // The helper sleeps long enough for the command to reach the erase, then leaves
            // through _exit, which skips the exit handlers and buffers it inherited from the test
            // process.
            if (::fork() == 0) {
                ::usleep(2500 * 1000);
                ::kill(program, SIGINT);
                ::_exit(0);
            }
        });
        // A status of 1 shows that the program handled the signal and ended by itself with advice
        // for the user.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("erased or partly erased"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Write the configuration again"), std::string::npos) << r.err;
    }
    {
        tool_on_sim t({"--mode", "network", "--addresses", "12", "--erase-fails"});
        const auto r = t.run(write);
        EXPECT_EQ(r.status, 1);
        // The exact comparison works because the arguments contain --quiet; progress lines on the
        // error stream would break it.
        EXPECT_EQ(r.err, "s5tool config: Error erasing the archive\nThe meter's archives are erased or partly "
                         "erased and the new configuration was not written: write the configuration again.\n");
    }
}

// A download stopped by a signal says it was cancelled and leaves no
// temporary file of its trace behind.
TEST(S5toolMeter, StoppedDownloadLeavesNoPartialFiles) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Pacing the line at 9600 makes the download last longer than the 1.5 seconds before the
        // signal. Without it the download could be finished before there was anything to stop.
        tool_on_sim t({"--mode", "network", "--addresses", "12", "--pace", "--line-speed", "9600"});
        const auto folder = std::filesystem::path(t.config.path());
        const std::vector<std::string> args{"download", "--address", "12", "--quiet", "--trace",
                                            (folder / "line.trace").string(), "--device", t.sim.pty_path()};
        const auto r = run_program(S5TOOL_PATH, args, folder, [signal] {
            const pid_t program = ::getpid();
            if (::fork() == 0) {
                ::usleep(1500 * 1000);
                ::kill(program, signal);
                ::_exit(0);
            }
        });
        EXPECT_EQ(r.status, 1) << signal << ": " << r.err;
        EXPECT_EQ(r.out, "Download cancelled\n") << signal;
        // The trace was asked for in this same folder, so an unfinished temporary file would show
        // up here. The search from position 0 matches only names that begin with ".part-".
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind(".part-", 0), std::string::npos) << entry.path();
    }
}

// A meter whose line dies mid-download on the network: the message says the
// line died, not that a reply was damaged.
TEST(S5toolMeter, NetworkLineDyingMidDownloadIsNamed) {
    tool_on_sim t({"--mode", "network", "--addresses", "12", "--pace", "--line-speed", "9600"});
    // Kills the simulator from a second thread, because the test's own thread is waiting for the
    // program. SIGKILL gives the simulator no chance to close the exchange properly, as with a
    // line that breaks.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(t.sim.pid(), SIGKILL);
    });
    const auto r = t.run({"download", "--address", "12", "--quiet"});
    // Joined before any check: a std::thread destroyed while still joinable ends the whole test
    // program, and the thread uses the simulator inside t.
    killer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The line to the meter died"), std::string::npos) << r.out;
    // A reply cut off in the middle could also be taken for a damaged one; the user must not be
    // sent looking for that.
    EXPECT_EQ(r.err.find("checksum"), std::string::npos) << r.err;
}

// An empty address or entry is a mistake, not "none given".
TEST(S5toolMeter, EmptyAddressOrEntryIsAUsageError) {
    // No simulator and no device are given, since these mistakes have to be found before a port is
    // needed.
    surel::test::scoped_config_dir config;
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"download", "--address", ""}, "--address: takes 0..99"},
        {{"download", "--carrier-entry", ""}, "--carrier-entry: takes 0..255"},
        {{"clock", "set", "--address", ""}, "--address: takes 0..99"},
    };
    for (const auto& c : cases) {
        const auto r = run_program(S5TOOL_PATH, c.args, config.path());
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(S5toolMeter, NetworkDownloadAndClock) {
    tool_on_sim t(network);
    const auto file = std::filesystem::path(t.config.path()) / "net.ss5";
    auto r = t.run({"download", "--address", "12", "-o", file.string(), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("image: 1024 blocks"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("archive serial number: 10012"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(file));

    // The simulator has a meter only at address 12, so nobody answers at 13. Russian is chosen to
    // check that the failure is worded in the language of the run on both streams.
    r = t.run({"download", "--address", "13", "--quiet", "--lang", "ru"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Нет связи с прибором"), std::string::npos) << "no meter at 13: " << r.err;
    // The outcome line names the failure, not the link state left at "downloading".
    EXPECT_NE(r.out.find("Нет связи с прибором"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("link status 7"), std::string::npos) << r.out;

    r = t.run({"clock", "set", "--address", "12"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Date and time are written successfully\n");
}

TEST(S5toolMeter, ConfigAndClockOverTheDirectLine) {
    // Memory code 3 must read back as 96 KB. No address is given, so these commands go over the
    // direct line.
    tool_on_sim t({"--memory-code", "3"});
    auto r = t.run({"config", "read", "--speed", "57600"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("memory: 96 KB\n"), std::string::npos) << r.out;
    r = t.run({"clock", "set"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The address is one above the highest allowed, 99, and is refused as a mistake although the
    // meter is there and has just answered.
    r = t.run({"config", "read", "--address", "100"});
    EXPECT_EQ(r.status, 2);
}

TEST(S5toolMeter, CtrlCRightAfterACarrierDownloadStartsSavesNothing) {
    // The carrier's entry selection comes first; a Ctrl-C during it must not
    // let the (paced, seconds long) download run and be saved.
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim({"--mode", "carrier", "--carrier-types", "71,71", "--pace"});
    const auto file = std::filesystem::path(config.path()) / "stopped.ss5";
    // The pointers collected below point into these strings, so the list must not change between
    // here and execv.
    std::vector<std::string> args{S5TOOL_PATH, "download", "--carrier-entry", "1", "--device", sim.pty_path(),
                                  "--quiet",   "-o",       file.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Started by hand, because the test needs the process id while the program is still running;
    // run_program hands back its result only after the end.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The codes 126 for a failed redirection and 127 for a failed start differ from the 1
        // expected below, so neither can pass for a cancelled download.
        if (!::freopen("/dev/null", "w", stdout) || !::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Ctrl-C once the program listens for it, which is where the download starts.
    EXPECT_TRUE(surel::test::wait_until([pid] { return surel::test::signal_caught(pid, SIGINT); }, 10000));
    // A short pause so that the signal arrives after the work has begun and not at the instant the
    // handler is installed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken just before the signal, so only the time needed to stop is measured and not the start
    // of the program.
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(status)) << "Ctrl-C is handled, not fatal";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The program must not leave a file under the requested name, not even a partial one, since a
    // user would take it for a complete archive.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The missing file alone would not show that the program stopped early: it could have read
    // everything and then thrown it away. The time limit rules that out.
    EXPECT_LT(seconds, 4.0) << "the download was not run to its end after Ctrl-C";
}
