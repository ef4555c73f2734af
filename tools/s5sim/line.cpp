#include "line.h"

#include <cerrno>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace s5sim {
namespace {

// While the line is busy, delays of this process or of the host up to this
// long are made up by sending the next bytes without waiting, so the total
// time follows the line time and not the machine's load; no byte ever leaves
// before its line time. A longer pause means the line was idle: timing then
// starts afresh from the present.
constexpr auto kCatchUp = std::chrono::milliseconds(20);

} // namespace

sim_line::sim_line(int master, int stop_fd, bool pacing) : master_(master), stop_fd_(stop_fd), pacing_(pacing) {}

sim_line::clock::duration sim_line::byte_time() const {
    // 8N1: a start bit, 8 data bits and a stop bit.
    return std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(10.0 / bps_));
}

bool sim_line::fill(int timeout_ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        const int r = ::poll(fds, 2, left < 0 ? 0 : int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (fds[1].revents) {
            stopping_ = true;
            return false;
        }
        if (r <= 0)
            return false;
        uint8_t chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n > 0) {
            buffer_.assign(chunk, chunk + n);
            pos_ = 0;
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // No client has the device end open (EIO on the master): wait and retry.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (clock::now() >= deadline)
            return false;
    }
}

bool sim_line::read_byte(uint8_t& b, int timeout_ms) {
    if (pos_ >= buffer_.size() && !fill(timeout_ms))
        return false;
    b = buffer_[pos_++];
    if (pacing_) {
        // The byte occupies the line for one byte time after the line was free;
        // noticing it a little late is scheduling delay, not line time.
        const auto now = clock::now();
        const auto ideal = line_free_ + byte_time();
        line_free_ = now - ideal > kCatchUp ? now + byte_time() : ideal;
        std::this_thread::sleep_until(line_free_);
    }
    return true;
}

bool sim_line::read_bytes(uint8_t* out, int n, int timeout_ms) {
    for (int i = 0; i < n; ++i)
        if (!read_byte(out[i], timeout_ms))
            return false;
    return true;
}

void sim_line::write(const uint8_t* data, size_t n) {
    auto put = [this](const uint8_t* p, size_t len) {
        while (len > 0) {
            const ssize_t w = ::write(master_, p, len);
            if (w > 0) {
                p += w;
                len -= size_t(w);
            } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd fd{master_, POLLOUT, 0};
                ::poll(&fd, 1, 100);
            } else {
                return; // nobody listens; the bytes are lost as on a cut line
            }
        }
    };
    if (!pacing_) {
        put(data, n);
        return;
    }
    // Each byte goes out when its last bit would have crossed the line. At high
    // speeds bytes that fall due within kChunk go out together, which keeps
    // the wake-ups (ours and the reader's) few without changing the line time.
    constexpr auto kChunk = std::chrono::milliseconds(2);
    const auto per_byte = byte_time();
    const auto now = clock::now();
    auto t = now - line_free_ > kCatchUp ? now : line_free_;
    size_t sent = 0;
    while (sent < n) {
        size_t count = 1;
        while (sent + count < n && per_byte * long(count + 1) <= kChunk)
            ++count;
        t += per_byte * long(count);
        std::this_thread::sleep_until(t);
        put(data + sent, count);
        sent += count;
    }
    line_free_ = t;
}

void sim_line::discard_input() {
    buffer_.clear();
    pos_ = 0;
    uint8_t chunk[512];
    while (::read(master_, chunk, sizeof chunk) > 0) {
    }
}

} // namespace s5sim
