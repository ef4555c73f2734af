// s5tool carrier and curvals against the simulator: the lines a user sees.
#include "config_dir.h"
#include "sim_process.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The status is the tool's exit code, or -1 if the pipe could not be made or the tool did not exit
// normally.
struct tool_result {
    int status = -1;
    std::string out;
};

// Runs s5tool with args (no shell) and collects its standard output.
tool_result run_tool(std::vector<std::string> args) {
    // The program's path becomes argv[0]. The arguments are taken by value, so the pointers
    // collected below stay valid until execv.
    args.insert(args.begin(), S5TOOL_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    // The child sends its output into the pipe; standard error is left alone. If execv fails,
    // _exit leaves with 127 and does not run the test program's exit handlers.
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its writing end, or read would never report the end of the output.
    close(out[1]);
    tool_result r;
    char buf[512];
    // Reads to the end before waiting: a tool that fills the pipe would block, and waiting first
    // would then hang both.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(S5toolCarrier, ListsTheCarrierAsTheViewerDoesAndClearsIt) {
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim({"--mode", "carrier", "--carrier-types", "71,24"});
    const std::string device = sim.pty_path();
    tool_result r = run_tool({"carrier", "list", "--device", device, "--lang", "ru"});
    EXPECT_EQ(r.status, 0);
    // Two files of 153 blocks leave 8192 - 306 = 7886 blocks of 256 bytes, 2018816 bytes free.
    EXPECT_EQ(r.out, "Версия: 2; Файлов: 2; Свободно: " + std::to_string((8192 - 2 * 153) * 256) +
                         " байт\n"
                         "0: Прибор: 20000; Дата: 10.12, 9:00; Тип: архив стационара V3\n"
                         "1: Прибор: 20111; Дата: 11.11, 10:15; Тип: архив стационара V1.1 (без часов)\n");
    EXPECT_NE(run_tool({"carrier", "clear", "--device", device}).status, 0) << "clearing needs --yes";
    EXPECT_EQ(run_tool({"carrier", "clear", "--yes", "--device", device}).status, 0);
    r = run_tool({"carrier", "list", "--device", device});
    // With no files all 8192 blocks are free: 8192 * 256 = 2097152.
    EXPECT_EQ(r.out, "Version: 2; Files: 0; Free: 2097152 bytes\n");
}

TEST(S5toolCurvals, PrintsTheDecodedValues) {
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim;
    const tool_result r = run_tool({"curvals", "--device", sim.pty_path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("counter 3: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("serial number: 10000\n"), std::string::npos) << r.out;
}

TEST(S5toolCurvals, SilentMeterFails) {
    surel::test::scoped_config_dir config;
    surel::test::sim_process sim({"--silent"});
    EXPECT_EQ(run_tool({"curvals", "--device", sim.pty_path()}).status, 1);
}

} // namespace
