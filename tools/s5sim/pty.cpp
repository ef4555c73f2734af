/*
 * Opens a pseudo-terminal pair in the constructor and closes both ends in the destructor. The
 * order is fixed: the master must be granted and unlocked before its device end can be opened by
 * name.
 */
#include "pty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace s5sim {

pseudo_terminal::pseudo_terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error(std::string("cannot create a pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    path_ = name;
    device_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ < 0)
        throw std::runtime_error("cannot open " + path_ + ": " + std::strerror(errno));
    // Raw before any traffic: a cooked terminal would echo and rewrite bytes.
    termios tio{};
    tcgetattr(device_, &tio);
    cfmakeraw(&tio);
    // CLOCAL ignores modem control lines, which a pseudo-terminal lacks; CREAD lets input through.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~HUPCL;
    tcsetattr(device_, TCSANOW, &tio);
    // The existing flags are read first so that adding O_NONBLOCK keeps them.
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
}

pseudo_terminal::~pseudo_terminal() {
    if (device_ >= 0)
        ::close(device_);
    if (master_ >= 0)
        ::close(master_);
}

} // namespace s5sim
