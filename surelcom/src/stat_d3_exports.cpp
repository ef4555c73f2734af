// The s5statd3_* exports of the archive image: look the slot up, then decode
// its bytes with the pure functions of stat_d3.
#include "session.h"
#include "stat_d3.h"
#include "surelcom.h"

#include <algorithm>

namespace surel {
namespace {

// The device_type a slot must carry before the exports below touch its bytes.
constexpr uint8_t kMeterType = 5;

// The image of a slot when it is a meter image whose exchange has ended
// (a running download may still replace its bytes), else nothing.
std::optional<stat_d3::image_view> meter_image(uint8_t index) {
    const session::result_slot* slot = session::slot_of_kind(index, session::slot_kind::image);
    if (!slot || slot->device_type != kMeterType)
        return std::nullopt;
    const library_status& st = status();
    // Both conditions are needed: while a download runs into slot 3, only slot 3 is turned away
    // and a complete image in slot 2 still decodes. finished is loaded first, with acquire order,
    // so a reader that sees 1 also sees the slot data stored before it.
    if (st.finished.load(std::memory_order_acquire) == 0 &&
        st.current_slot.load(std::memory_order_acquire) == index)
        return std::nullopt;
    // A negative count would turn into a huge unsigned one, so it becomes 0 blocks.
    const uint32_t blocks = slot->block_count > 0 ? uint32_t(slot->block_count) : 0;
    return stat_d3::make_image_view(slot->data.data(), slot->data.size(), blocks,
                                    slot->memory_size_code, slot->service_area);
}

} // namespace
} // namespace surel

using namespace surel;

extern "C" {

// Returns the full size of the image, not the number of bytes copied, so a call with a null buffer
// asks for the size. With 360 bytes held and a buffer_size of 100, 100 bytes are copied and 360 is
// returned. A return of 0 leaves the outputs untouched.
SUREL_API int32_t s5_image_bytes(uint8_t slot, uint8_t* buffer, int32_t buffer_size, int32_t* block_count,
                                 uint8_t* memory_size_code, uint8_t* service_area) {
    const session::result_slot* s = session::slot_of_kind(slot, session::slot_kind::image);
    if (!s || s->device_type != kMeterType || !s->has_data())
        return 0;
    const library_status& st = status();
    if (st.finished.load(std::memory_order_acquire) == 0 && st.current_slot.load(std::memory_order_acquire) == slot)
        return 0;
    if (buffer && buffer_size > 0)
        std::copy_n(s->data.begin(), std::min<size_t>(s->data.size(), size_t(buffer_size)), buffer);
    if (block_count)
        *block_count = s->block_count;
    if (memory_size_code)
        *memory_size_code = s->memory_size_code;
    if (service_area)
        *service_area = s->service_area;
    return int32_t(s->data.size());
}

// A return of 1 means the image could be examined; *valid carries the verdict of the decoder. On 0
// neither output has been written.
SUREL_API uint8_t s5statd3_getparams(uint8_t slot, device_params* params, uint8_t* valid) {
    auto image = meter_image(slot);
    if (!image || !params || !valid)
        return 0;
    *valid = stat_d3::decode_params(*image, *params) ? 1 : 0;
    return 1;
}

// *serial is reset before the slot is looked up, so a refused call also leaves -1 there, but
// *valid is written only when the call returns 1.
SUREL_API uint8_t s5statd3_getarc_serial(uint8_t slot, int32_t* serial, uint8_t* valid) {
    if (serial)
        *serial = -1;
    auto image = meter_image(slot);
    if (!image || !serial || !valid)
        return 0;
    *valid = stat_d3::decode_arc_serial(*image, *serial) ? 1 : 0;
    return 1;
}

SUREL_API uint8_t s5statd3_getarcdescr(uint8_t slot, uint8_t* memory_units,
                                       archive_descriptors* descriptors, uint8_t* valid) {
    auto image = meter_image(slot);
    if (!image || !memory_units || !descriptors || !valid)
        return 0;
    *valid = stat_d3::decode_descriptors(*image, *memory_units, *descriptors) ? 1 : 0;
    return 1;
}

// Places the periods by the descriptors the caller passes in, not by reading them from the image
// again. There is no valid flag: 1 says only that the filling ran.
SUREL_API uint8_t s5statd3_fillarc(uint8_t slot, const archive_descriptors* descriptors,
                                   month_block* months, day_block* days, hour_block* hours) {
    auto image = meter_image(slot);
    if (!image || !descriptors)
        return 0;
    stat_d3::fill_archives(*image, *descriptors, months, days, hours);
    return 1;
}

// record needs room for the 8 bytes of an event record. index goes to read_event as given, without
// being shifted by *position, so putting the ring in order is left to the caller; *position is 255
// when no order is known.
SUREL_API uint8_t s5statd3_getarcrec_nest(uint8_t slot, uint16_t index, uint8_t* position,
                                          uint8_t* record, int32_t /*record_size*/, uint8_t* valid) {
    auto image = meter_image(slot);
    if (!image || !position || !record || !valid)
        return 0;
    *position = stat_d3::event_position(*image);
    *valid = stat_d3::read_event(*image, index, record) ? 1 : 0;
    return 1;
}

} // extern "C"
