/*
 * Decodes a meter memory image made of fixed-size blocks: parameters, serial number, archives and
 * events. make_image_view bounds the bytes, and read_memory turns meter addresses into positions
 * inside the blocks' data; the parameter and archive decoders build on it, while the event
 * functions work out block positions from the memory code. decode_descriptors yields the counts
 * and addresses that fill_archives needs, so it has to run first. No state is kept between calls.
 */
#include "stat_d3.h"

#include "meter_time.h"
#include "sum255.h"

#include <algorithm>
#include <cstring>

namespace surel::stat_d3 {
namespace {

bool sum255(std::span<const uint8_t> group) { return sum255_ok(group.data(), group.size()); }

// The little-endian readers build on each other and check no bounds, so callers pass spans that
// are long enough. Bytes 0x34, 0x12 give 0x1234.
uint32_t le16(std::span<const uint8_t> b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}
uint32_t le24(std::span<const uint8_t> b, std::size_t at) {
    return le16(b, at) | uint32_t(b[at + 2]) << 16;
}
uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
    return le24(b, at) | uint32_t(b[at + 3]) << 24;
}

// A group of block 0 or block 4 that passes its check, or nothing.
std::optional<std::span<const uint8_t>> checked_group(const image_view& image, uint64_t address,
                                                      std::size_t n) {
    auto group = read_memory(image, address, n);
    if (!group || !sum255(*group))
        return std::nullopt;
    return group;
}

bool block_intact(const image_view& image, uint64_t block) {
    const uint64_t offset = block * kBlockSize;
    if (offset + kBlockSize > image.bytes.size())
        return false;
    return sum255(image.bytes.subspan(offset, kBlockSize));
}

// Expects a record that has already passed its check, which is why it can mark the cell present
// unconditionally.
void copy_cell(std::span<const uint8_t> record, arc_cell& cell) {
    cell.counter = int32_t(le32(record, 0));
    cell.value = uint16_t(le16(record, 4));
    cell.flags = record[6];
    cell.present = 1;
}

// Date fields of a period header; the three block kinds carry more of them.
void set_period_date(month_block& b, std::span<const uint8_t> h) {
    b.year = uint16_t(h[0] + kYearBase);
    b.month = bcd_month(h[1]);
}
void set_period_date(day_block& b, std::span<const uint8_t> h) {
    b.year = uint16_t(h[0] + kYearBase);
    b.month = bcd_month(h[1]);
    b.day = bcd_day(h[2]);
}
void set_period_date(hour_block& b, std::span<const uint8_t> h) {
    b.year = uint16_t(h[0] + kYearBase);
    b.month = bcd_month(h[1]);
    b.day = bcd_day(h[2]);
    b.hour = bcd_hour(h[3]);
}

template <class Block, int Cells>
void fill_archive(const image_view& image, const archive_descriptor& descriptor, Block* blocks) {
    // A null array skips this archive; otherwise it must have room for descriptor.count blocks.
    if (!blocks)
        return;
    const uint64_t start = descriptor.start_address;
    for (uint32_t i = 0; i < descriptor.count; ++i) {
        Block& block = blocks[i];
        auto header = read_memory(image, start + uint64_t(kRecordSize) * i, kRecordSize);
        if (!header || !sum255(*header)) {
            // Only the flag is cleared: the date and cells of a rejected period keep what the
            // caller had in them.
            block.valid = 0;
            continue;
        }
        block.valid = 1;
        set_period_date(block, *header);
        // Header bytes 4 to 6 give the address of the period's first record; the others follow at
        // kRecordSize steps.
        const uint64_t records = le24(*header, 4);
        for (int j = 0; j < Cells; ++j) {
            auto record = read_memory(image, records + uint64_t(kRecordSize) * j, kRecordSize);
            if (record && sum255(*record))
                copy_cell(*record, block.cells[j]);
            else
                block.cells[j].present = 0;
        }
    }
}

} // namespace

// The view does not own the bytes, so data must outlive it. Its size is the smaller of data_size
// and the block count's worth of bytes; null data leaves it empty, and later reads then fail.
image_view make_image_view(const uint8_t* data, std::size_t data_size, uint32_t block_count,
                           uint8_t memory_code, uint8_t service_area) {
    image_view image;
    if (data)
        image.bytes = {data, std::min<uint64_t>(data_size, uint64_t(block_count) * kBlockSize)};
    image.memory_code = memory_code;
    image.service_area = service_area;
    return image;
}

std::optional<std::span<const uint8_t>> read_memory(const image_view& image, uint64_t address,
                                                    std::size_t n) {
    // Meter addresses count data bytes only, while the image also holds the rest of each block.
    // Address kBlockDataSize therefore lands on the first data byte of block 1. The n bytes are
    // taken contiguously from the image, so a group must not cross the end of a block's data.
    const uint64_t offset =
        address / kBlockDataSize * kBlockSize + address % kBlockDataSize + kBlockDataOffset;
    // Testing offset first keeps the subtraction from wrapping below zero.
    if (offset > image.bytes.size() || n > image.bytes.size() - offset)
        return std::nullopt;
    return image.bytes.subspan(offset, n);
}

// Fields are written as their groups pass, so a false return can leave params partly updated.
bool decode_params(const image_view& image, device_params& params) {
    if (!block_intact(image, 0))
        return false;
    // The year byte lies in block 1 and has no check of its own.
    auto year = read_memory(image, 41, 1);
    if (!year)
        return false;
    params.year = uint16_t((*year)[0] + kYearBase);

    auto group = checked_group(image, 0, 5);
    if (!group)
        return false;
    params.total_volume = int32_t(le32(*group, 0));
    if (!(group = checked_group(image, 5, 5)))
        return false;
    params.operating_time = int32_t(le32(*group, 0));
    if (!(group = checked_group(image, 10, 2)))
        return false;
    params.volume_scale = (*group)[0];
    if (!(group = checked_group(image, 12, 2)))
        return false;
    params.param_byte = (*group)[0];
    if (!(group = checked_group(image, 18, 3)))
        return false;
    // The raw value counts tenths: 125 becomes 12.5.
    params.tenths_value = float(le16(*group, 0)) / 10.0f;

    // The date and time are written before their group is checked.
    auto when = *read_memory(image, 21, 5);
    params.time_of_day = meter_time_of_day(when[0], when[1]);
    params.day = bcd_day(when[2]);
    params.month = bcd_month(when[3]);
    if (!sum255(when))
        return false;

    if (!(group = checked_group(image, 26, 2)))
        return false;
    // Codes of 4 and above fall back to 0.
    params.medium = (*group)[0] < 4 ? (*group)[0] : 0;
    return true;
}

bool decode_arc_serial(const image_view& image, int32_t& serial) {
    // Set first so that a failed check leaves -1, which a 24-bit serial can never equal.
    serial = -1;
    auto group = checked_group(image, 28, 4);
    if (!group)
        return false;
    serial = int32_t(le24(*group, 0));
    return true;
}

bool decode_descriptors(const image_view& image, uint8_t& memory_units,
                        archive_descriptors& descriptors) {
    if (!block_intact(image, 4))
        return false;
    // Taken from the raw second byte of the image, not through read_memory. The block 4 test above
    // ensures that the byte exists. The mask wraps the result: 3 gives 4, 7 gives 0.
    memory_units = uint8_t((image.bytes[1] + 1) & 7);
    archive_descriptor* targets[] = {&descriptors.day, &descriptors.hour, &descriptors.minute};
    for (int i = 0; i < 3; ++i) {
        // The three groups sit at addresses 128, 135 and 142, in the order of targets. If a later
        // one fails, the earlier descriptors stay written.
        auto group = checked_group(image, 128 + 7 * i, 7);
        if (!group)
            return false;
        archive_descriptor& d = *targets[i];
        d.count = uint16_t(le16(*group, 0));
        d.start_address = le24(*group, 2);
        d.units = (*group)[5];
    }
    return true;
}

void fill_archives(const image_view& image, const archive_descriptors& descriptors,
                   month_block* months, day_block* days, hour_block* hours) {
    // Each descriptor is named after its cells, and the blocks after the period that contains
    // them: day cells fill month blocks, and so on down.
    fill_archive<month_block, kDayCells>(image, descriptors.day, months);
    fill_archive<day_block, kHourCells>(image, descriptors.hour, days);
    fill_archive<hour_block, kMinuteCells>(image, descriptors.minute, hours);
}

uint32_t event_image_blocks(uint8_t memory_code) {
    if (memory_code >= 1 && memory_code <= 4)
        return memory_code * uint32_t(S5_MEMORY_UNIT_BLOCKS) + S5_SERVICE_AREA_BLOCKS;
    return 1088;
}

uint8_t event_position(const image_view& image) {
    if (!image.service_area)
        return kNoPosition;
    // The position is a byte pair at data offset 30 of the image's last block.
    const uint64_t offset =
        uint64_t(event_image_blocks(image.memory_code) - 1) * kBlockSize + kBlockDataOffset + 30;
    if (offset + 2 > image.bytes.size())
        return kNoPosition;
    const uint8_t p = image.bytes[offset], q = image.bytes[offset + 1];
    // The second byte must complement the first, as in 5 and 250. The sum is formed in int, so it
    // does not wrap at 256.
    return (p + q == 255 && p < kEventCount) ? p : kNoPosition;
}

bool read_event(const image_view& image, uint16_t index, uint8_t* record) {
    if (!image.service_area)
        return false;
    // Events start 62 blocks before the image's end, four to a block: index 9 is in the third
    // block, second record.
    const uint64_t block = event_image_blocks(image.memory_code) - 62 + index / 4;
    const uint64_t offset = block * kBlockSize + kBlockDataOffset + kRecordSize * (index % 4);
    if (offset + kRecordSize > image.bytes.size())
        return false;
    auto bytes = image.bytes.subspan(offset, kRecordSize);
    // Copied before the check, so record holds the raw bytes even when a failed sum returns false;
    // the earlier exits leave it untouched.
    std::memcpy(record, bytes.data(), kRecordSize);
    return sum255(bytes);
}

} // namespace surel::stat_d3
