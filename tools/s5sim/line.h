// The simulator's side of the serial line: reads with a time-out, writes paced
// at the line speed when pacing is on (a pseudo-terminal itself has no speed:
// each byte then costs 10 bit times in either direction).
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace s5sim {

class sim_line {
public:
    // master: the pty master; stop_fd: readable when the simulator must stop.
    sim_line(int master, int stop_fd, bool pacing);

    // Bits per second used for pacing (the speed the meter is set to).
    void set_speed(uint32_t bps) { bps_ = bps; }
    uint32_t speed() const { return bps_; }
    bool pacing() const { return pacing_; }

    // Next received byte within timeout_ms; false on time-out or stop.
    bool read_byte(uint8_t& b, int timeout_ms);
    // n bytes, each within timeout_ms of the previous; false on time-out or stop.
    bool read_bytes(uint8_t* out, int n, int timeout_ms);
    // Sends bytes, paced when pacing is on.
    void write(const uint8_t* data, size_t n);
    void write(const std::vector<uint8_t>& data) { write(data.data(), data.size()); }
    void write_byte(uint8_t b) { write(&b, 1); }
    // Drops whatever has arrived and not been read.
    void discard_input();
    // True once the simulator was told to stop.
    bool stopping() const { return stopping_; }

private:
    using clock = std::chrono::steady_clock;
    clock::duration byte_time() const;
    bool fill(int timeout_ms);

    int master_;
    int stop_fd_;
    bool pacing_;
    bool stopping_ = false;
    uint32_t bps_ = 2400;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    clock::time_point line_free_{}; // when the last byte in either direction has crossed the line
};

} // namespace s5sim
