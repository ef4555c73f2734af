// Runs the device simulator s5sim as a child process for a test.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace surel::test {

class sim_process {
public:
    // Starts s5sim with these arguments and reads the pseudo-terminal path it
    // prints; throws std::runtime_error when it does not come up.
    explicit sim_process(const std::vector<std::string>& args = {});
    ~sim_process() { stop(); }
    sim_process(const sim_process&) = delete;
    sim_process& operator=(const sim_process&) = delete;

    // Path of the device end that the library opens.
    const std::string& pty_path() const { return path_; }
    pid_t pid() const { return pid_; }
    // Stops the simulator (SIGTERM, then SIGKILL if it lingers) and reaps it; returns its exit status.
    int stop();

private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string path_;
};

} // namespace surel::test
