/*
 * Appends time-stamped text lines for port events and transferred bytes to one file, flushing
 * after each line. Starting a trace opens and checks the file; each write method then puts the
 * stamp first and completes its line. The write methods use the stream without testing it, so they
 * may run only while tracing is on, which the inline callers check. An open, write or close error
 * sets a flag that stays until the next start.
 */
#include "com_trace.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace surel::com {

void line_trace::start(const std::string& path) {
    stop();
    failed_ = false;
    if (path.empty())
        return;
    failed_ = true; // until the file is open
    // Appends only to a regular file; a pipe or a device named as the trace
    // never blocks the exchange and never receives the text.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    struct stat st {};
    // Setting the flags to O_APPEND alone also drops O_NONBLOCK, which was needed only for the
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        ::close(fd);
        return;
    }
    file_ = ::fdopen(fd, "a");
    // Without a stream nothing owns the descriptor, so it is closed here.
    if (!file_)
        ::close(fd);
    failed_ = file_ == nullptr;
}

void line_trace::stop() {
    if (file_ && std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
}

void line_trace::stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // Milliseconds within the second: a count ending in 1007 leaves 7, printed as "007".
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::fprintf(file_, "%s.%03d ", buf, static_cast<int>(ms));
}

void line_trace::write_event(const std::string& text) {
    stamp();
    std::fprintf(file_, "-- %s\n", text.c_str());
    if (std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = true;
}

void line_trace::write_bytes(bool out, const uint8_t* data, int n) {
    stamp();
    std::fputs(out ? ">> " : "<< ", file_);
    for (int i = 0; i < n; ++i)
        std::fprintf(file_, i ? " %02X" : "%02X", data[i]);
    std::fputc('\n', file_);
    if (std::fflush(file_) != 0 || std::ferror(file_))
        failed_ = true;
}

} // namespace surel::com
