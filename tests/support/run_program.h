// Runs a program of the build as a child process (arguments as a list, no
// shell) and collects its exit status, standard output and standard error.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace surel::test {

struct program_result {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out, err;
};

// Runs `program` with `args`; its output goes through files in `dir`.
// `in_child` runs in the child before the program starts (limits, signals).
inline program_result run_program(const std::string& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& dir,
                                  const std::function<void()>& in_child = {}) {
    const auto out = dir / "program_stdout.txt", err = dir / "program_stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) ::_exit(126);
        if (in_child) in_child();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    program_result r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    r.out = read(out);
    r.err = read(err);
    return r;
}

} // namespace surel::test
