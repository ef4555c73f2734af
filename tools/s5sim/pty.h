// The simulator's pseudo-terminal: the program keeps the master, and also
// holds the device end open itself so a client that closes and reopens the
// port never hangs up the line.
#pragma once

#include <string>

namespace s5sim {

class pseudo_terminal {
public:
    // Creates the pair and puts the device end in raw mode; throws std::runtime_error.
    pseudo_terminal();
    ~pseudo_terminal();
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;

    int master_fd() const { return master_; }
    // Path of the device end that clients open (e.g. /dev/pts/7).
    const std::string& device_path() const { return path_; }

private:
    int master_ = -1;
    int device_ = -1;
    std::string path_;
};

} // namespace s5sim
