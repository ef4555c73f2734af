// A meter as its Modbus RTU side sees it: answers requests about the archive
// image it holds (frames, configuration, erase, clock, current values). Pure
// logic over bytes; the network and direct-line modes feed it requests.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

namespace s5sim {

using byte_vector = std::vector<uint8_t>;

// Faults a simulated meter can be told to show on its Modbus side.
struct modbus_faults {
    bool silent = false;         // never answers
    bool bad_crc = false;        // every reply carries a damaged CRC
    uint8_t exception = 0;       // non-zero: every request gets this exception code
    bool wrong_address = false;  // replies carry the next address instead of the meter's
    bool flash_error = false;    // archive frames report a flash-memory error
    long wrong_type_block = -1;  // the archive frame of this block carries type byte 72
    bool erase_fails = false;    // the erase ends in error state 2
    bool erase_stuck = false;    // the erase never ends and its progress stops
    bool no_last_frame = false;  // no archive frame carries the last-frame flag
    bool short_message = false;  // current values without the serial number (22 bytes)
    long fail_downloads = 0;     // the first N archive downloads fail on their first frame
    long bad_frame_every = 0;    // non-zero: every Nth archive frame reply carries a damaged CRC
    long bad_frame_count = -1;   // at most this many such replies (-1: no limit)
    bool ignore_frame_address = false; // a frame address write is confirmed but moves nothing
};

// Exception codes the meter answers with.
inline constexpr uint8_t kIllegalFunction = 1;
inline constexpr uint8_t kIllegalAddress = 2;
inline constexpr uint8_t kIllegalValue = 3;
inline constexpr uint8_t kSlaveFailure = 4;

class modbus_meter {
public:
    // image: whole 36-byte blocks as the meter would send them in a download.
    modbus_meter(uint8_t address, byte_vector image, modbus_faults faults = {});

    uint8_t address() const { return address_; }
    const byte_vector& image() const { return image_; }
    const modbus_faults& faults() const { return faults_; }

    // The reply to one request frame, or nothing when the meter stays silent
    // (damaged CRC, another address, silent fault). With any_address the
    // meter answers whatever address the request carries (a direct line).
    std::optional<byte_vector> answer(std::span<const uint8_t> request, bool any_address = false);

    // The current-values message (26 bytes with the serial number, 22 without).
    byte_vector current_values_message() const;

    // Erase polls that report progress before the erase is done.
    void set_erase_steps(int steps) { erase_steps_ = steps; }
    // With a duration the erase ends that long after its request, its
    // progress rising with the time instead of with the polls.
    void set_erase_duration(std::chrono::milliseconds d) { erase_duration_ = d; }

private:
    byte_vector serve(std::span<const uint8_t> request, uint8_t& exception);
    byte_vector read_reply(uint16_t reg, uint8_t& exception);
    byte_vector write_reply(uint16_t reg, std::span<const uint8_t> data, uint8_t& exception);
    byte_vector frame_reply(uint32_t index);
    uint8_t memory_byte(uint32_t address) const;
    void store(uint32_t address, std::span<const uint8_t> bytes);
    void stamp_clock();
    bool set_clock(std::span<const uint8_t> record);
    void erase_archives();

    uint8_t address_;
    byte_vector image_;
    modbus_faults faults_;
    long failed_downloads_ = 0;
    uint32_t next_frame_ = 0;
    long frames_served_ = 0;
    bool damage_reply_ = false;
    int erase_steps_ = 4;
    int erase_polls_ = -1; // -1: no erase running
    bool first_frame_sent_ = false;
    std::chrono::milliseconds erase_duration_{0};
    std::chrono::steady_clock::time_point erase_started_{};
    uint8_t erase_progress() const;
    std::optional<std::tm> clock_; // set by a clock write
    std::chrono::steady_clock::time_point clock_set_at_{};
};

} // namespace s5sim
