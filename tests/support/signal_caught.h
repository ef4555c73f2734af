// Whether a process has its own handler for a signal yet, read from /proc:
// a test that stops a program "right after it starts" waits for this instead
// of a fixed delay that a loaded machine can outrun.
#pragma once

#include <fstream>
#include <string>
#include <sys/types.h>

namespace surel::test {

inline bool signal_caught(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

} // namespace surel::test
