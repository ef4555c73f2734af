// Serial port over termios and poll(). Timing follows the documented serial
// time-outs: a read gives up when the total time (per byte x n + constant) has
// passed, or when the gap after a received byte exceeds the interval time-out
// (the interval clock starts with the first byte, so a silent line waits the
// full total time).
#include "com.h"

#include "com_trace.h"
#include "settings_dir.h"
#include "status.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace surel::com {
namespace {

using clock = std::chrono::steady_clock;

// The five time-out values of one open, in milliseconds (0 = not used).
struct timeouts {
    int32_t read_gap;
    int32_t read_per_byte;
    int32_t read_constant;
    int32_t write_per_byte;
    int32_t write_constant;
};

std::atomic<uint8_t> g_port_index{0};
std::atomic<int32_t> g_speed_index{0};
std::atomic<float> g_factor{2.0f};

// Port state: touched only by the thread running the current exchange.
int g_fd = -1;
timeouts g_timeouts{};
line_trace g_trace;

std::mutex g_trace_path_mutex;
std::string g_trace_override;
// Set when a trace line was lost since the trace file was last chosen.
std::atomic<bool> g_trace_failed{false};

std::atomic<bool> g_interrupted{false};

// Outcome of the last open, read by the caller's thread after an exchange.
std::atomic<open_result> g_open_result{open_result::opened};
std::mutex g_open_device_mutex;
std::string g_open_device;

std::mutex g_device_map_mutex;
std::map<std::string, std::string> g_device_map;

// Wakes a poll() waiting on the port when interrupt_io(true) is called.
int interrupt_fd() {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

speed_t termios_speed(uint32_t bps) {
    switch (bps) {
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B2400;
    }
}

std::string trace_path() {
    {
        std::lock_guard lock(g_trace_path_mutex);
        if (!g_trace_override.empty())
            return g_trace_override;
    }
    return read_ini_value(surelcom_ini_path(), "trace").value_or("");
}

// Clamps a computed millisecond figure into int32 range.
int32_t clamp_ms(double ms) {
    if (!(ms > 0))
        return 0;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

// Applies raw 8N1 without flow control, DTR on, RTS as given, HUPCL cleared.
void apply_line_settings(int fd, uint32_t bps, bool rts_on) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, termios_speed(bps));
        cfsetospeed(&tio, termios_speed(bps));
        tcsetattr(fd, TCSANOW, &tio);
    }
    // A pseudo-terminal has no modem lines; the errors are of no interest.
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr);
    int rts = TIOCM_RTS;
    ioctl(fd, rts_on ? TIOCMBIS : TIOCMBIC, &rts);
    // A fresh open starts with nothing stale to read. Output is left alone: the
    // last byte written before a reopen (the speed code) must still go out.
    tcflush(fd, TCIFLUSH);
}

open_result result_of_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV: return open_result::not_found;
    case EBUSY: return open_result::busy;
    case EACCES:
    case EPERM: return open_result::no_access;
    default: return open_result::failed;
    }
}

const char* open_result_text(open_result r) {
    switch (r) {
    case open_result::opened: return "opened";
    case open_result::not_found: return "no such device";
    case open_result::not_serial: return "not a serial device";
    case open_result::busy: return "port in use";
    case open_result::no_access: return "permission denied";
    case open_result::failed: break;
    }
    return "cannot be opened";
}

// Opens the device of a port as a terminal. Anything else (an archive file,
// /dev/null, a pipe) is refused before it is opened for writing, so a wrong
// mapping never writes a byte into it.
int open_terminal(const std::string& path, open_result& result, std::string& detail) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result = result_of_errno(errno);
        detail = std::strerror(errno);
        return -1;
    }
    if (!S_ISCHR(st.st_mode)) {
        result = open_result::not_serial;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = result_of_errno(errno);
        detail = std::strerror(errno);
        return -1;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        result = open_result::not_serial;
        return -1;
    }
    // Exclusive access: the lock keeps out every other user (root too);
    // TIOCEXCL refuses further opens of the terminal by other users.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        result = open_result::busy;
        return -1;
    }
    result = open_result::opened;
    return fd;
}

void open_port(uint32_t bps, const timeouts& t, bool rts_on) {
    close_port();
    g_timeouts = t;
    const std::string name = port_name();
    const std::string path = device_path(name);
    if (const std::string tp = trace_path(); !tp.empty()) {
        g_trace.start(tp);
        if (g_trace.failed())
            g_trace_failed.store(true, std::memory_order_release);
    }
    {
        std::lock_guard lock(g_open_device_mutex);
        g_open_device = path;
    }
    open_result result = open_result::failed;
    std::string detail;
    const int fd = open_terminal(path, result, detail);
    g_open_result.store(result, std::memory_order_release);
    if (fd < 0) {
        g_trace.event("open " + name + " " + path + " failed: " + open_result_text(result) +
                      (detail.empty() ? "" : " (" + detail + ")"));
        return;
    }
    ioctl(fd, TIOCEXCL);
    apply_line_settings(fd, bps, rts_on);
    g_fd = fd;
    g_trace.event("open " + name + " " + path + " at " + std::to_string(bps));
}

// Milliseconds left until a deadline, at least 0.
int64_t ms_until(clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock::now()).count();
    return left <= 0 ? 0 : (left + 999) / 1000;
}

enum class wait_result { ready, timed_out, failed };

// Waits until the port is ready for events or the timeout (ms, -1 = none) passes.
wait_result wait_port(short events, int64_t timeout_ms) {
    pollfd fds[2] = {{g_fd, events, 0}, {interrupt_fd(), POLLIN, 0}};
    for (;;) {
        if (g_interrupted.load(std::memory_order_acquire))
            return wait_result::failed;
        const int r = ::poll(fds, 2, timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || fds[1].revents)
            return wait_result::failed;
        if (r == 0)
            return wait_result::timed_out;
        return wait_result::ready;
    }
}

// Reads up to n bytes under the current time-outs; returns the count, or -1
// when the port is not open or the read was interrupted.
int read_bytes(uint8_t* buffer, int n) {
    if (g_fd < 0 || n <= 0)
        return g_fd < 0 ? -1 : 0;
    const auto start = clock::now();
    const int64_t total_ms = int64_t(g_timeouts.read_per_byte) * n + g_timeouts.read_constant;
    const bool has_total = total_ms > 0;
    const auto total_deadline = start + std::chrono::milliseconds(total_ms);
    clock::time_point last_byte{};
    int got = 0;
    while (got < n) {
        int64_t wait_ms = has_total ? ms_until(total_deadline) : -1;
        if (got > 0 && g_timeouts.read_gap > 0) {
            const int64_t gap_left = ms_until(last_byte + std::chrono::milliseconds(g_timeouts.read_gap));
            wait_ms = wait_ms < 0 ? gap_left : std::min(wait_ms, gap_left);
        }
        if (wait_ms == 0)
            break;
        const wait_result w = wait_port(POLLIN, wait_ms);
        if (w == wait_result::failed)
            return -1;
        if (w == wait_result::timed_out)
            break;
        const ssize_t r = ::read(g_fd, buffer + got, n - got);
        if (r > 0) {
            g_trace.bytes(false, buffer + got, int(r));
            got += int(r);
            last_byte = clock::now();
        } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        } else {
            break; // the line is gone (hang-up or I/O error): nothing more will come
        }
    }
    return got;
}

// Writes n bytes under the write time-outs; true only when all were written.
bool write_bytes(const uint8_t* buffer, int n) {
    if (g_fd < 0)
        return false;
    const int64_t total_ms = int64_t(g_timeouts.write_per_byte) * n + g_timeouts.write_constant;
    const auto deadline = clock::now() + std::chrono::milliseconds(total_ms);
    int done = 0;
    while (done < n) {
        if (g_interrupted.load(std::memory_order_acquire))
            return false;
        const ssize_t r = ::write(g_fd, buffer + done, n - done);
        if (r > 0) {
            g_trace.bytes(true, buffer + done, int(r));
            done += int(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else if (r < 0 && errno == EAGAIN) {
            const int64_t left = total_ms > 0 ? ms_until(deadline) : -1;
            if (left == 0 || wait_port(POLLOUT, left) != wait_result::ready)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

uint8_t port_index() { return g_port_index.load(std::memory_order_acquire); }
int32_t speed_index() { return g_speed_index.load(std::memory_order_acquire); }
float timeout_factor() { return g_factor.load(std::memory_order_acquire); }

void set_port(uint8_t port, int32_t speed_key) {
    g_port_index.store(port, std::memory_order_release);
    for (int i = 0; i < kSpeedCount; ++i) {
        if (kSpeedKeys[i] == speed_key) {
            g_speed_index.store(i, std::memory_order_release);
            return;
        }
    }
}

void set_timeout_factor(float seconds) { g_factor.store(seconds, std::memory_order_release); }

uint32_t current_speed_bits() {
    const int32_t i = speed_index();
    return kSpeedBits[i >= 0 && i < kSpeedCount ? i : 0];
}

int32_t link_timeout_ms(float seconds) {
    const float ms = seconds * 1000.0f;
    return clamp_ms(std::nearbyint(double(ms)));
}

std::string port_name() {
    const uint8_t p = port_index();
    return "COM" + std::to_string(p <= 5 ? p + 1 : 1);
}

void map_port_device(const std::string& name, const std::string& path) {
    std::lock_guard lock(g_device_map_mutex);
    if (path.empty())
        g_device_map.erase(name);
    else
        g_device_map[name] = path;
}

std::string device_path(const std::string& name) {
    {
        std::lock_guard lock(g_device_map_mutex);
        if (auto it = g_device_map.find(name); it != g_device_map.end())
            return it->second;
    }
    if (auto mapped = read_ini_value(surelcom_ini_path(), name); mapped && !mapped->empty())
        return *mapped;
    int n = 1;
    if (name.size() > 3 && name.compare(0, 3, "COM") == 0)
        n = std::atoi(name.c_str() + 3);
    return "/dev/ttyS" + std::to_string(n > 0 ? n - 1 : 0);
}

void open_link_port(uint32_t bits_per_second, float seconds) {
    const int32_t t = link_timeout_ms(seconds);
    open_port(bits_per_second, timeouts{t, 100, 1900, t, t}, false);
}

void open_modem_port() { open_port(current_speed_bits(), timeouts{100, 0, 3000, 0, 1000}, true); }

void close_port() {
    if (g_fd >= 0) {
        // The exclusive flag outlives this descriptor while anybody else holds
        // the terminal open, so it is lifted explicitly.
        ioctl(g_fd, TIOCNXCL);
        ::close(g_fd);
        g_fd = -1;
        g_trace.event("close");
    }
    const bool tracing = g_trace.on();
    g_trace.stop();
    if (tracing && g_trace.failed())
        g_trace_failed.store(true, std::memory_order_release);
}

bool port_is_open() { return g_fd >= 0; }

open_result last_open_result() { return g_open_result.load(std::memory_order_acquire); }

std::string last_open_device() {
    std::lock_guard lock(g_open_device_mutex);
    return g_open_device;
}

bool write_byte(uint8_t b) { return write_bytes(&b, 1); }

bool write_block(const uint8_t* buffer, int n) { return n >= 0 && write_bytes(buffer, n); }

bool read_byte(uint8_t& b) {
    uint8_t byte = 0;
    const int got = read_bytes(&byte, 1);
    b = byte;
    return got == 1;
}

bool read_block(uint8_t* buffer, int n) { return n >= 0 && read_bytes(buffer, n) == n; }

bool read_upto(uint8_t* buffer, uint8_t& n) {
    const int got = read_bytes(buffer, n);
    n = static_cast<uint8_t>(got < 0 ? 0 : got);
    return true;
}

bool switch_link_speed(const uint8_t (&speed_codes)[kSpeedCount]) {
    set_link_status(link_setting_speed);
    const int32_t i = speed_index();
    if (!write_byte(speed_codes[i >= 0 && i < kSpeedCount ? i : 0])) {
        set_link_status(link_speed_error);
        return false;
    }
    // The device answers nothing here; the next reply shows whether the switch worked.
    const float factor = timeout_factor();
    close_port();
    open_link_port(current_speed_bits(), factor);
    return true;
}

void interrupt_io(bool on) {
    const int fd = interrupt_fd();
    if (on) {
        g_interrupted.store(true, std::memory_order_release);
        const uint64_t one = 1;
        [[maybe_unused]] auto r = ::write(fd, &one, sizeof one);
    } else {
        uint64_t value;
        [[maybe_unused]] auto r = ::read(fd, &value, sizeof value);
        g_interrupted.store(false, std::memory_order_release);
    }
}

void set_trace_file(const std::string& path) {
    std::lock_guard lock(g_trace_path_mutex);
    g_trace_override = path;
    g_trace_failed.store(false, std::memory_order_release);
}

bool trace_complete() { return !g_trace_failed.load(std::memory_order_acquire); }

} // namespace surel::com
