// Archive image decoding: pure functions over the bytes of an image. They know
// nothing of slots or ports; the s5statd3_* exports look the slot up and call them.
#pragma once

#include "surelcom.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace surel::stat_d3 {

inline constexpr std::size_t kBlockSize = S5_BLOCK_SIZE;     // bytes of one image block
inline constexpr std::size_t kBlockDataSize = 32; // memory bytes carried by one block
inline constexpr std::size_t kBlockDataOffset = 3;
inline constexpr std::size_t kRecordSize = 8; // headers, interval and event records
inline constexpr uint16_t kYearBase = 1972;
inline constexpr int kEventCount = 247;
inline constexpr uint8_t kNoPosition = 255;
inline constexpr int kDayCells = 31, kHourCells = 24, kMinuteCells = 60;

// An archive image as the decoders see it: the bytes that really exist (never
// more than block count x 36) and what the slot says about the memory.
struct image_view {
    std::span<const uint8_t> bytes;
    uint8_t memory_code = 255; // 1..4, 255 when not determined
    uint8_t service_area = 0;  // 1 when the 64-block service area follows the archive memory
};

// Bounds an image to the bytes its buffer really holds.
image_view make_image_view(const uint8_t* data, std::size_t data_size, uint32_t block_count,
                           uint8_t memory_code, uint8_t service_area);

// The n bytes read consecutively from memory address `address`, or nothing
// when they would reach past the end of the image.
std::optional<std::span<const uint8_t>> read_memory(const image_view& image, uint64_t address,
                                                    std::size_t n);

// Fills `params` group by group from block 0; returns the valid flag.
bool decode_params(const image_view& image, device_params& params);

// Archive serial number from block 0 (-1 unless decoded); returns the valid flag.
bool decode_arc_serial(const image_view& image, int32_t& serial);

// Memory units and the three descriptors of block 4; returns the valid flag.
bool decode_descriptors(const image_view& image, uint8_t& memory_units,
                        archive_descriptors& descriptors);

// Fills the period arrays of the three archives (a null array is skipped).
void fill_archives(const image_view& image, const archive_descriptors& descriptors,
                   month_block* months, day_block* days, hour_block* hours);

// Block count of an image with the service area, as the event ring is placed.
uint32_t event_image_blocks(uint8_t memory_code);

// Ring position at which the events are read in order, or kNoPosition.
uint8_t event_position(const image_view& image);

// Copies event record `index` into record[0..7] when it lies inside the image;
// returns true when it was copied and passed its check.
bool read_event(const image_view& image, uint16_t index, uint8_t* record);

} // namespace surel::stat_d3
