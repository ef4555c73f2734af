// Retries of a network download after a bad frame (off unless the user asks).
//
// The read request names no frame: the meter sends its next frame each time,
// and whether a damaged or lost reply moved it on is unknown. What the frame
// address write does on the meter is not settled either, so it is proven on
// this meter before the download relies on it: after a bad frame the first
// frame and the last good frame are read back through the frame address
// (set address, read the frame there) and compared byte for byte with what was
// received; the first frame is the only one with the first-frame flag, so a
// meter that ignores the address cannot pass. Proven, the download goes on at
// the missing frame. Anything that disagrees, or a bad reply during the proof,
// drops what was collected and collects again from the meter's next first
// frame (it goes round after its last one). An image is never assembled from
// frames whose order was not proven.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tavlar::acquire {

// One archive frame reply: address, function, count, flags, 36 image bytes, CRC.
using frame_reply = std::array<std::uint8_t, 42>;

// Counts the attempts: `retries` bad frames in a row at one place, and as
// many restarts from the first frame in the whole download.
class frame_retry {
public:
    explicit frame_retry(int retries) : allowed_(retries < 0 ? 0 : retries) {}

    bool enabled() const { return allowed_ > 0; }
    // A bad frame: true while attempts are left.
    bool attempt();
    // A frame was collected: the attempts at the next place start afresh.
    void collected() { in_a_row_ = 0; }
    // The pointer could not be proven: true when a restart from the first frame is left.
    bool restart();
    // A good frame: false to skip it while waiting for the first frame after a restart.
    bool keep(bool first_frame);
    // Frames skipped after a restart beyond the limit: the meter never goes round.
    bool gave_up(long frame_limit) const { return waiting_ && skipped_ > frame_limit; }

    int resumed() const { return resumed_; }
    int restarts() const { return restarts_; }
    void count_resume() { ++resumed_; }

private:
    int allowed_;
    int in_a_row_ = 0;
    int restarts_ = 0;
    int resumed_ = 0;
    bool waiting_ = false;
    long skipped_ = 0;
};

// Proves the frame address on the meter at `address` (port held open) against
// the frames received so far (`collected`: whole 36-byte blocks, at least one)
// and, proven, points the meter at the next frame to collect. False when the
// meter disagreed or a reply was bad.
bool resume_at_next_frame(std::uint8_t address, std::span<const std::uint8_t> collected);

} // namespace tavlar::acquire
