// Realistic archive images for the meter simulator and the tests. An image is
// built in two steps: make_model() decides what the meter holds (parameters,
// descriptors, periods in ring order, records with gaps, events), render()
// lays that model out in 36-byte blocks exactly as the meter stores it. Tests
// decode the rendered bytes and compare the result with the model.
#pragma once

#include <array>
#include "surelcom.h"
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace s5sim {

inline constexpr std::size_t kBlockSize = S5_BLOCK_SIZE;
inline constexpr std::size_t kBlockData = 32;
inline constexpr uint8_t kMeterTypeByte = 71;
inline constexpr int kEventSlots = 247;

// A calendar moment as the meter keeps it (minute resolution).
struct meter_time {
    uint16_t year = 2008; // 1972..2227
    uint8_t month = 1, day = 1, hour = 0, minute = 0;
    friend bool operator==(const meter_time&, const meter_time&) = default;
};

// One 8-byte interval record.
struct interval_record {
    int32_t counter = 0;
    uint16_t value = 0;
    uint8_t flags = 0; // bit 7 no data, bit 0 part powered, bit 1 part sensors
};

// One period header with its records; a missing record is erased flash.
struct period {
    meter_time start; // month/day/hour as the archive kind uses them
    uint32_t record_address = 0;
    std::vector<std::optional<interval_record>> records;
};

// One archive: its descriptor and its header table in stored (ring) order;
// a missing header is erased flash.
struct archive {
    uint16_t count = 0;
    uint32_t start_address = 0;
    uint8_t units = 0; // 4 = tons, 0 = cubic metres
    std::vector<std::optional<period>> headers;
};

// One 8-byte event record.
struct event_record {
    uint8_t kind = 0; // 0 power off, 1 power on, 2 sensors off, 3 sensors on, 4 time set, 5 new time
    meter_time when;
    uint8_t extra = 0; // byte 6, not interpreted
};

// The meter's parameter area (block 0 and the year byte).
struct device_area {
    int32_t total_volume = 0;
    int32_t operating_time = 0; // seconds
    uint8_t volume_scale = 3;
    uint8_t param_byte = 0;
    uint16_t tenths_raw = 0;
    meter_time now;
    uint8_t medium = 0;
    uint32_t serial = 0; // 24-bit
};

// Everything an image holds.
struct image_model {
    uint8_t memory_code = 1; // 1..4 units of 32768 bytes
    bool service_area = true;
    device_area device;
    archive day, hour, minute;               // stored order: day, hour, minute
    std::array<std::optional<event_record>, kEventSlots> events; // ring slots
    uint8_t event_position = 0;              // slot of the oldest event
};

// What to generate.
struct gen_options {
    uint8_t memory_code = 1;
    bool service_area = true;
    uint16_t months = 12;  // day archive depth
    uint16_t days = 31;    // hour archive depth
    uint16_t hours = 0;    // minute archive depth; 0 = whatever memory is left
    uint8_t day_units = 0, hour_units = 0, minute_units = 4;
    bool full = false; // every header slot holds a period (ring wrapped) and no gaps in depth
    meter_time now{2008, 12, 15, 13, 27};
    uint32_t seed = 1;
    uint32_t serial = 10000;
    uint8_t medium = 1;
};

// Byte count of archive memory for a memory size code.
uint32_t memory_bytes(uint8_t memory_code);

// Minute-archive depth that fills the memory left after the day and hour archives.
uint16_t fitting_hours(uint8_t memory_code, uint16_t months, uint16_t days);

// Decides the image's contents. Throws std::invalid_argument when the archives
// do not fit the memory or an option is out of range.
image_model make_model(const gen_options& options);

// Lays a model out as image blocks (type byte, block-0 header, check bytes).
std::vector<uint8_t> render(const image_model& model);

// Builds an image byte by byte: memory starts erased (0xFF); tests use it to
// make images with exactly the bytes a case needs.
class image_builder {
public:
    image_builder(uint8_t memory_code, bool service_area);

    // Number of 36-byte blocks of the image.
    uint32_t block_count() const;
    // Stores bytes at a memory address.
    void put(uint32_t address, std::span<const uint8_t> bytes);
    // Stores value bytes followed by the check byte that makes the group sum 255.
    void put_group(uint32_t address, std::span<const uint8_t> values);
    // The blocks: type byte, block-0 header bytes, memory, block check byte.
    std::vector<uint8_t> blocks() const;

private:
    uint8_t memory_code_;
    bool service_area_;
    std::vector<uint8_t> memory_;
};

// BCD byte of a two-digit number.
uint8_t to_bcd(unsigned value);

} // namespace s5sim
