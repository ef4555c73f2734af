// Line trace: every byte that passes the serial layer, with direction and a
// millisecond time stamp, appended to a text file. Off unless a trace file is
// set; when off each hook costs one pointer test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace surel::com {

class line_trace {
public:
    line_trace() = default;
    line_trace(const line_trace&) = delete;
    line_trace& operator=(const line_trace&) = delete;
    ~line_trace() { stop(); }

    // Starts appending to path (no-op for an empty path, a file that cannot be
    // opened, and anything that is not a regular file).
    void start(const std::string& path);
    // Stops tracing and closes the file.
    void stop();
    bool on() const { return file_ != nullptr; }
    // True once the file could not be opened or a line could not be written
    // (a full disk): the trace is then incomplete. Cleared by the next start.
    bool failed() const { return failed_; }

    // Records a port event line ("open ...", "close").
    void event(const std::string& text) {
        if (file_)
            write_event(text);
    }
    // Records bytes sent (out) or received (in).
    void bytes(bool out, const uint8_t* data, int n) {
        if (file_ && n > 0)
            write_bytes(out, data, n);
    }

private:
    void write_event(const std::string& text);
    void write_bytes(bool out, const uint8_t* data, int n);
    void stamp();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

} // namespace surel::com
