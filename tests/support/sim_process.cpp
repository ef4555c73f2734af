/*
 * Starts the simulator with its standard output on a pipe, takes the first line as the
 * pseudo-terminal path, and ends the process through stop(), which the destructor calls too. The
 * constructor returns only once the path is known, so a test can hand it to the library at once.
 */
#include "sim_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef S5SIM_PATH
#error "S5SIM_PATH must name the simulator binary"
#endif

namespace surel::test {

sim_process::sim_process(const std::vector<std::string>& args) {
    std::vector<std::string> all{S5SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The simulator must not outlive a test that crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, a simulator that dies gives end of file on the pipe, and
    // the loop below ends without waiting out the 10 seconds.
    close(out[1]);
    // The first line of its output is the device path.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, size_t(n));
    }
    close(out[0]);
    const auto nl = line.find('\n');
    if (nl == std::string::npos || nl == 0) {
        // No destructor runs after a throw from here, so the child is ended first.
        stop();
        throw std::runtime_error("s5sim did not report its pseudo-terminal");
    }
    path_ = line.substr(0, nl);
}

int sim_process::stop() {
    // Once the child is reaped, pid_ is -1 and later calls return the stored status without
    // signalling a process id that may have been reused.
    if (pid_ <= 0)
        return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    // 300 polls 10 ms apart give the simulator about 3 seconds before SIGKILL.
    for (int i = 0; i < 300; ++i) {
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return status_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = -1;
    return status_;
}

} // namespace surel::test
