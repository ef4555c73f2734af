// Fuzzes the five image decoding exports over arbitrary images: raw bytes, or
// a realistic generated image with patches, under any block count and memory
// size code the caller may claim. Every read must stay inside the image.
#include "archive_gen.h"
#include "surelcom.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace {

const std::vector<uint8_t>& generated(uint8_t memory_code, bool service_area) {
    static std::map<int, std::vector<uint8_t>> cache;
    auto& image = cache[memory_code * 2 + service_area];
    if (image.empty()) {
        s5sim::gen_options o;
        o.memory_code = memory_code;
        o.service_area = service_area;
        o.months = 6;
        o.days = 20;
        image = s5sim::render(s5sim::make_model(o));
    }
    return image;
}

// Patches: 3 bytes offset, 1 byte length, then the bytes, until the input ends.
void apply_patches(std::vector<uint8_t>& image, const uint8_t* in, std::size_t n) {
    std::size_t at = 0;
    while (at + 4 <= n && !image.empty()) {
        const std::size_t offset = (in[at] | in[at + 1] << 8 | in[at + 2] << 16) % image.size();
        std::size_t length = in[at + 3];
        at += 4;
        length = std::min({length, n - at, image.size() - offset});
        std::copy_n(in + at, length, image.begin() + std::ptrdiff_t(offset));
        at += length;
    }
}

void decode_all(uint8_t slot) {
    device_params params;
    uint8_t valid = 0;
    s5statd3_getparams(slot, &params, &valid);
    int32_t serial = 0;
    s5statd3_getarc_serial(slot, &serial, &valid);
    archive_descriptors d{};
    uint8_t units = 0;
    s5statd3_getarcdescr(slot, &units, &d, &valid);
    // The caller sizes the arrays from the counts; keep them small so one run stays fast.
    // (Packed fields: copied by value, never bound to a reference.)
    const auto cap = [](uint16_t count) { return count > 40 ? uint16_t(40) : count; };
    d.day.count = cap(d.day.count);
    d.hour.count = cap(d.hour.count);
    d.minute.count = cap(d.minute.count);
    std::vector<month_block> months(d.day.count);
    std::vector<day_block> days(d.hour.count);
    std::vector<hour_block> hours(d.minute.count);
    s5statd3_fillarc(slot, &d, months.data(), days.data(), hours.data());
    uint8_t position = 0, record[8];
    s5statd3_getarcrec_nest(slot, 0, &position, record, 8, &valid);
    for (int k = 0; k < 247; ++k)
        s5statd3_getarcrec_nest(slot, uint16_t((position + k) % 247), &position, record, 8, &valid);
    s5statd3_getarcrec_nest(slot, uint16_t(serial), &position, record, 8, &valid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t claimed_code = data[3];
    const bool service = mode & 1;
    std::vector<uint8_t> image;
    int32_t block_count;
    if (mode & 0x80) {
        // Raw bytes with any block count.
        image.assign(data + 4, data + size);
        block_count = data[1] | data[2] << 8;
    } else {
        const uint8_t code = uint8_t(1 + (mode >> 1 & 3));
        image = generated(code, service);
        apply_patches(image, data + 4, size - 4);
        // Claim the real count, or cut it short by up to 65535 blocks.
        block_count = int32_t(image.size() / 36) - (data[1] | data[2] << 8);
    }
    if (image.empty())
        image.push_back(0);
    uint8_t slot = 0;
    if (s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1), block_count,
                             claimed_code, service) != 0)
        return 0;
    decode_all(slot);
    s5_free_data(slot);
    return 0;
}
