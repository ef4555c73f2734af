/*
 * Builds the viewer's model from a slot step by step, collecting messages for the caller to show.
 * Damaged parameters do not stop the load, but unreadable descriptors do, since their counts size
 * the block arrays. Events come last and can fail without losing the model.
 */
#include "archive_load.h"

namespace tavlar {

loaded_archive load_archive(std::uint8_t slot) {
    loaded_archive out;
    std::uint8_t valid = 0;
    if (!s5statd3_getparams(slot, &out.params, &valid)) {
        out.messages.push_back({text_id::msg_params_driver, "ERROR !"});
    } else if (!valid) {
        out.messages.push_back({text_id::msg_params_checksum, "ERROR !"});
    } else {
        out.params_ok = true;
    }

    archive_descriptors descriptors{};
    // Cleared again because the parameter read may have left it set.
    valid = 0;
    if (!s5statd3_getarcdescr(slot, &out.memory_units, &descriptors, &valid)) {
        out.messages.push_back({text_id::msg_descr_driver, "ERROR"});
        return out;
    }
    if (!valid) {
        out.messages.push_back({text_id::msg_checksum_1, "Error"});
        return out;
    }
    out.model_ok = true;

    // Blocks are one unit larger than their cells: the day archive comes in month blocks, the hour
    // archive in day blocks.
    std::vector<month_block> months(descriptors.day.count);
    std::vector<day_block> days(descriptors.hour.count);
    std::vector<hour_block> hours(descriptors.minute.count);
    // The arrays start zeroed, so a block the library leaves alone (a damaged
    // header) reads as invalid.
    s5statd3_fillarc(slot, &descriptors, months.empty() ? nullptr : months.data(),
                     days.empty() ? nullptr : days.data(), hours.empty() ? nullptr : hours.data());
    out.archive = tarchive_g3(descriptors, std::move(months), std::move(days), std::move(hours));

    std::int32_t serial = -1;
    valid = 0;
    // A failed or invalid read leaves the serial at -1 and adds no message.
    if (s5statd3_getarc_serial(slot, &serial, &valid) && valid) out.serial = serial;

    const events_result events = read_events([slot](std::uint16_t index) {
        event_record_read r;
        std::uint8_t position = 255, ok_record = 0;
        r.ok = s5statd3_getarcrec_nest(slot, index, &position, r.record.data(), 20, &ok_record) != 0;
        r.position = position;
        r.valid = ok_record != 0;
        return r;
    });
    // Taken whatever the status, so events read before a failure are still listed.
    out.events = events.events;
    if (events.status == events_status::driver_error)
        out.messages.push_back({text_id::msg_descr_driver, "ERROR"});
    if (events.status == events_status::bad_position) {
        // An image without the service area (a network download, a meter that
        // has none) holds no ring at all: a good archive, told by a note.
        std::uint8_t service_area = 1;
        // The note needs both a positive size and a cleared flag; as the flag starts at 1, a call
        // that leaves it alone ends in the checksum error.
        if (s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, &service_area) > 0 && service_area == 0)
            out.messages.push_back({text_id::msg_no_event_ring, "!", true});
        else
            out.messages.push_back({text_id::msg_checksum_2, "ERROR"});
    }
    return out;
}

} // namespace tavlar
