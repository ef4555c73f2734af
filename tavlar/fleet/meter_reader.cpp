#include "meter_reader.h"

#include "acquisition_state.h"
#include "downloads.h"
#include "surelcom.h"

#include <algorithm>

namespace tavlar::fleet {

held_image::~held_image() {
    if (slot_ != no_slot) s5_free_data(slot_);
}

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
    const std::int32_t size = s5_image_bytes(slot_, nullptr, 0, &blocks, nullptr, nullptr);
    // The slot may hold more than the blocks (the buffer's spare byte).
    std::vector<std::uint8_t> out(std::size_t(std::max<std::int32_t>(0, std::min(size, blocks * 36))));
    s5_image_bytes(slot_, out.data(), std::int32_t(out.size()), nullptr, nullptr, nullptr);
    return out;
}

meter_reader network_reader(line_target target) {
    return [target](std::uint8_t address) {
        acquire::acquisition_state state;
        state.port_index = target.port_index;
        state.speed_index = target.speed_index;
        const auto job = acquire::make_network_download(state, address);
        meter_read out;
        job->start();
        const acquire::job_report report = job->wait();
        if (report.phase == acquire::job_phase::succeeded && state.archive_slot != acquire::no_archive_slot) {
            out.image.emplace(state.archive_slot);
            return out;
        }
        acquire::release_archive(state);
        const builtin_texts texts(target.lang);
        std::string text = report.message ? report.message->first_box(texts) : texts.text(text_id::acq_exchange_error);
        if (target.port_diagnosis) {
            if (std::string port = target.port_diagnosis(); !port.empty()) text = port + "; " + text;
        }
        out.error = text;
        return out;
    };
}

} // namespace tavlar::fleet
