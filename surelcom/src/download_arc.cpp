// Archive download (tdownload_arc_thread) and images handed in by the caller.
#include "com.h"
#include "device_constants.h"
#include "export_guard.h"
#include "session.h"
#include "sum255.h"
#include "surelcom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace surel {
namespace {

using session::end_failure;

// Blocks of archive memory for the memory byte of block 0, or 0 when invalid.
int32_t memory_blocks(uint8_t code_byte) {
    return code_byte < S5_MAX_MEMORY_CODE ? (code_byte + 1) * S5_MEMORY_UNIT_BLOCKS : 0;
}

// The worker: wake, speed switch, command 113, then blocks acknowledged one by one.
void tdownload_arc_thread(uint8_t slot_index) {
    session::result_slot& slot = session::slot_at(slot_index);
    const session::tpribor_envir& env = *slot.environment;
    const int32_t block_size = env.block_size;

    switch (session::wake_device()) {
    case session::wake_reply::ready: break;
    case session::wake_reply::write_failed: return end_failure(link_connection_error);
    case session::wake_reply::no_reply: return end_failure(link_no_answer);
    case session::wake_reply::no_flash: return end_failure(link_no_flash);
    case session::wake_reply::wrong_reply: return end_failure(link_connection_error);
    }
    if (!com::switch_link_speed(env.device_speed_codes))
        return end_failure(link_speed_error);
    com::write_byte(device::kCmdDownload); // the meter answers with blocks; a failed write shows at the first read
    set_link_status(link_downloading);

    slot.block_count = S5_MEMORY_UNIT_BLOCKS; // provisional until block 0 tells
    std::vector<uint8_t> block(block_size);
    for (int32_t i = 0; i <= slot.block_count - 1; ++i) {
        set_processed(static_cast<uint8_t>(std::lround(i * 100.0 / slot.block_count)));
        if (session::run_break_if_requested())
            return end_failure();
        if (session::stop_requested() || !com::read_block(block.data(), block_size))
            return end_failure(link_receive_error);
        if (block[0] != env.type_byte)
            return end_failure(link_receive_error);
        if (i == 0) {
            const int32_t blocks = memory_blocks(block[1]);
            if (blocks == 0)
                return end_failure(link_receive_error);
            uint8_t service = 0;
            if (block[2] == 255)
                service = 1;
            else if (block[2] != 0)
                return end_failure(link_receive_error);
            slot.memory_size_code = static_cast<uint8_t>(blocks / S5_MEMORY_UNIT_BLOCKS);
            slot.service_area = service;
            slot.block_count = blocks + (service ? 64 : 0);
            slot.data.assign(size_t(slot.block_count) * block_size, 0);
        }
        std::memcpy(slot.data.data() + size_t(i) * block_size, block.data(), block_size);
        if (!sum255_ok(block.data(), block.size()))
            return end_failure(link_receive_error);
        if (!com::write_byte(block[block_size - 1]))
            return end_failure(link_receive_error);
    }
    session::end_success();
}

} // namespace
} // namespace surel

using namespace surel;

extern "C" {

SUREL_API int32_t s5_download_arc(uint8_t device_type, uint8_t* slot) {
    return surel::guarded("s5_download_arc", int32_t(S5_START_NO_SLOT), [&]() -> int32_t {
        uint8_t index = 0;
        session::line_claim line;
        const int32_t code = session::start_prologue(device_type, session::slot_kind::image,
                                                     session::rules::download_arc, index, line);
        if (code != S5_START_OK)
            return code;
        if (slot)
            *slot = index;
        session::start_worker(index, std::move(line), [index] { tdownload_arc_thread(index); });
        return S5_START_OK;
    });
}

SUREL_API int32_t s5_force_archive_arr(uint8_t device_type, uint8_t* slot, const uint8_t* image,
                                       int32_t last_index, int32_t block_count,
                                       uint8_t memory_size_code, uint8_t service_area) {
    // No image is larger than the largest memory with its service area: a
    // larger claim is a caller's error and is refused before any allocation.
    // The copied buffer may be longer than its image (the viewer passes its
    // 200001-byte frame buffer), but not without bound.
    if (block_count > S5_MAX_IMAGE_BLOCKS || last_index >= S5_MAX_FORCED_BYTES)
        return S5_START_NO_SLOT;
    uint8_t index = S5_SLOT_COUNT;
    return guarded(
        "s5_force_archive_arr", int32_t(S5_START_NO_SLOT),
        [&]() -> int32_t {
            const int32_t code = session::start_prologue(device_type, session::slot_kind::image,
                                                         session::rules::force_archive_arr, index);
            if (code != S5_START_OK)
                return code;
            session::result_slot& s = session::slot_at(index);
            s.block_count = block_count;
            s.memory_size_code = memory_size_code;
            s.service_area = service_area;
            if (image && last_index >= 0) {
                // Never smaller than the blocks it claims, so decoding cannot run off the end.
                const size_t copied = size_t(last_index) + 1;
                const size_t claimed = block_count > 0 ? size_t(block_count) * s.environment->block_size : 0;
                s.data.assign(std::max(copied, claimed), 0);
                std::memcpy(s.data.data(), image, copied);
            }
            if (slot)
                *slot = index;
            return S5_START_OK;
        },
        [&] {
            if (index < S5_SLOT_COUNT)
                session::free_slot(index);
        });
}

SUREL_API uint8_t s5_image_geometry(int32_t block_count, uint8_t* memory_size_code, uint8_t* service_area) {
    for (int code = 1; code <= S5_MAX_MEMORY_CODE; ++code) {
        for (int area = 0; area <= 1; ++area) {
            if (block_count == code * S5_MEMORY_UNIT_BLOCKS + area * S5_SERVICE_AREA_BLOCKS) {
                if (memory_size_code)
                    *memory_size_code = uint8_t(code);
                if (service_area)
                    *service_area = uint8_t(area);
                return 1;
            }
        }
    }
    return 0;
}

} // extern "C"
