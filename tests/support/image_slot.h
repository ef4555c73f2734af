// Images handed to the library as result slots, the way a download or an
// assembled network image leaves them, and saved as archive files.
#pragma once

#include "surelcom.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace surel::test {

// The whole image a slot holds.
inline std::vector<uint8_t> slot_bytes(uint8_t slot) {
    std::vector<uint8_t> bytes(size_t(s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, nullptr)));
    s5_image_bytes(slot, bytes.data(), int32_t(bytes.size()), nullptr, nullptr, nullptr);
    return bytes;
}

// A new slot holding the image (36-byte blocks); the caller releases it.
inline uint8_t image_slot(const std::vector<uint8_t>& image, uint8_t memory_code, uint8_t service_area) {
    uint8_t slot = 200;
    if (image.size() < 36 ||
        s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1), int32_t(image.size() / 36),
                             memory_code, service_area) != 0)
        throw std::runtime_error("the library took no slot for the image");
    return slot;
}

// Saves the image as an archive file through the library; false when not written.
inline bool save_image_file(const std::vector<uint8_t>& image, uint8_t memory_code, uint8_t service_area,
                            const std::string& path) {
    if (path.size() > 255) return false;
    const uint8_t slot = image_slot(image, memory_code, service_area);
    uint8_t name[256], out[256], ok = 0;
    name[0] = uint8_t(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    const bool saved = s5_save_arc(slot, name, out, 255, &ok) == 1 && ok == 1;
    s5_free_data(slot);
    return saved;
}

} // namespace surel::test
