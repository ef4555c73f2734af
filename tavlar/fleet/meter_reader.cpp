/*
 * Downloads a meter's image over a network line and owns the library slot it lands in. The reader
 * passes the slot from the session to a held_image, whose moves hand on the duty to free it, so
 * one object at a time answers for a slot.
 */
#include "meter_reader.h"

#include "acquisition_session.h"
#include "surelcom.h"

#include <algorithm>

namespace tavlar::fleet {

held_image::~held_image() {
    if (slot_ != no_slot) s5_free_data(slot_);
}

// Frees the slot held so far before taking the other's; without the self check, an object assigned
// to itself would free its own image.
held_image& held_image::operator=(held_image&& other) noexcept {
    if (this != &other) {
        if (slot_ != no_slot) s5_free_data(slot_);
        slot_ = other.slot_;
        other.slot_ = no_slot;
    }
    return *this;
}

std::int32_t held_image::blocks() const {
    std::int32_t blocks = 0;
    s5_image_bytes(slot_, nullptr, 0, &blocks, nullptr, nullptr);
    return blocks;
}

std::vector<std::uint8_t> held_image::bytes() const {
    std::int32_t blocks = 0;
    // A first call without a buffer asks for the sizes; 3 blocks cap the copy at 108 bytes.
    const std::int32_t size = s5_image_bytes(slot_, nullptr, 0, &blocks, nullptr, nullptr);
    // The slot may hold more than the blocks (the buffer's spare byte).
    std::vector<std::uint8_t> out(std::size_t(std::max<std::int32_t>(0, std::min(size, blocks * 36))));
    s5_image_bytes(slot_, out.data(), std::int32_t(out.size()), nullptr, nullptr, nullptr);
    return out;
}

meter_reader network_reader(acquire::link_target line, language lang) {
    return [line, lang](std::uint8_t address) {
        acquire::acquisition_session session;
        acquire::link_target target = line;
        target.net_address = address;
        session.set_target(target);
        meter_read out;
        if (session.start_network_download()) session.wait();
        if (const auto slot = session.take_image()) {
            out.image.emplace(*slot);
            return out;
        }
        const builtin_texts texts(lang);
        out.error = session.error() ? session.error()->text(texts, lang) : texts.text(text_id::acq_exchange_error);
        return out;
    };
}

} // namespace tavlar::fleet
