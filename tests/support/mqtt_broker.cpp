/*
 * Runs mosquitto as a child process on a loopback port and collects what it delivers through a
 * libmosquitto client. The broker side picks a port, writes a configuration into a temporary
 * folder, forks, and polls the port until a connection succeeds. The subscriber's messages arrive
 * on the library's network thread, so its callbacks and the waiting test thread share the message
 * list, the time of the last arrival and the subscribed flag under one mutex.
 */
#include "mqtt_broker.h"

#include "wait_until.h"

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace surel::test {
namespace {

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port is still 0 from the zeroed struct, so bind lets the kernel choose one and
    // getsockname reads back which.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

fs::path mqtt_broker::program() {
    for (const char* p : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"})
        if (fs::exists(p)) return p;
    return {};
}

mqtt_broker::mqtt_broker() {
    if (program().empty()) throw std::runtime_error("mosquitto is not installed (Debian package mosquitto)");
    std::string pattern = (fs::temp_directory_path() / "surel-mqtt-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the broker");
    dir_ = pattern;
    // A port found free may be taken before the broker binds it: a few tries.
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
        port_ = free_loopback_port();
        const fs::path conf = dir_ / "mosquitto.conf";
        // No queue limit: a subscriber of a test takes every message of a first read.
        std::ofstream(conf) << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence false\n"
                            << "max_queued_messages 0\nlog_dest stderr\n";
        const std::string log = (dir_ / "broker.log").string();
        // Taken before the fork: if the parent dies before the child's prctl call, no death signal
        // will come, but the child sees the changed parent id and leaves.
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) ::dup2(fd, STDERR_FILENO), ::dup2(fd, STDOUT_FILENO);
            const std::string prog = program().string(), c = conf.string();
            ::execl(prog.c_str(), prog.c_str(), "-c", c.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        pid_ = pid;
        // The wait also ends when the child has exited, so a broker that fails at once does not
        // cost the full 10 seconds.
        const bool up = wait_until([&] { return accepts(port_) || ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10000);
        if (!up || !accepts(port_)) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (pid_ < 0) {
        // The log must be read before stop(), which deletes its folder. stop() is called here
        // because the destructor does not run when the constructor throws.
        std::ifstream in(dir_ / "broker.log");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        stop();
        throw std::runtime_error("mosquitto did not start: " + text);
    }
}

// Can be called repeatedly: pid_ goes back to -1 and dir_ to empty, so the destructor finds
// nothing left after an explicit stop. SIGTERM gets 5 seconds before SIGKILL follows.
void mqtt_broker::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        if (!wait_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, 5000)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
}

mqtt_subscriber::mqtt_subscriber(int port, const std::string& filter) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    if (!client_) throw std::runtime_error("cannot create an MQTT client");
    // Both callbacks are in place before the network thread starts, so no confirmation or message
    // can slip past them.
    mosquitto_message_callback_set(client_, on_message);
    mosquitto_subscribe_callback_set(client_, [](::mosquitto*, void* self, int, int, const int*) {
        auto* s = static_cast<mqtt_subscriber*>(self);
        std::lock_guard lock(s->mutex_);
        s->subscribed_ = true;
    });
    if (mosquitto_connect(client_, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the subscriber cannot connect to the broker");
    if (mosquitto_subscribe(client_, nullptr, filter.c_str(), 1) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS)
        throw std::runtime_error("the subscriber cannot subscribe");
    // Messages published before the subscription holds would be missed.
    if (!wait_until([&] { std::lock_guard lock(mutex_); return subscribed_; }, 10000))
        throw std::runtime_error("the broker did not confirm the subscription");
}

mqtt_subscriber::~mqtt_subscriber() {
    // The order matters: disconnecting lets the network thread finish, the unforced loop stop
    // joins it, and only then can the client and the members its callbacks use go away.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

void mqtt_subscriber::on_message(::mosquitto*, void* self, const ::mosquitto_message* m) {
    auto* s = static_cast<mqtt_subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // Topic and payload are copied, since the library frees the message after the callback
    // returns.
    s->messages_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), std::size_t(m->payloadlen)),
                            m->retain});
    s->last_ = std::chrono::steady_clock::now();
}

std::vector<mqtt_message> mqtt_subscriber::settle(std::size_t at_least, std::chrono::milliseconds quiet,
                                                  std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    // Quiet time counts from the later of the last arrival and this call. With quiet at 500 ms, a
    // message 300 ms into the wait moves the earliest return to 800 ms. At the limit the result is
    // whatever has come in, even if fewer than at_least.
    wait_until([&] {
        std::lock_guard lock(mutex_);
        return messages_.size() >= at_least && std::chrono::steady_clock::now() - std::max(last_, start) >= quiet;
    }, int(limit.count()));
    std::lock_guard lock(mutex_);
    return messages_;
}

} // namespace surel::test
