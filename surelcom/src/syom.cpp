// Archive carrier commands: header, directory entry, clear. Synchronous in
// the caller's thread; each takes the line (refused with ok 0 and nothing sent
// while another exchange holds it) and ends like an exchange.
#include "com.h"
#include "export_guard.h"
#include "device_constants.h"
#include "messages.h"
#include "session.h"
#include "surelcom.h"
#include "syom_decode.h"

#include <array>

namespace surel {
namespace {

inline constexpr uint32_t kCommandSpeed = 2400;

// The carrier's copy of the device speed codes (identical to the meter's).
inline constexpr uint8_t kCarrierSpeedCodes[com::kSpeedCount] = {12, 11, 10, 13, 14, 15, 16, 17, 18};

// Opens at 2400 bit/s, sends a command byte and expects its acknowledgement.
// Ends the exchange and returns false on failure.
bool open_command(uint8_t command, uint8_t expected_ack) {
    com::open_link_port(kCommandSpeed, com::timeout_factor());
    set_link_status(link_requesting);
    uint8_t reply = 0;
    if (!com::write_byte(command) || !com::read_byte(reply)) {
        session::end_failure(link_no_answer);
        return false;
    }
    if (reply != expected_ack) {
        session::end_failure(link_connection_error);
        return false;
    }
    return true;
}

// Reads and checks the 16-byte header; ends the exchange either way.
bool read_header(std::array<uint8_t, syom::kHeaderSize>& header) {
    if (!open_command(syom::kCmdHeader, syom::kAckHeader))
        return false;
    if (!com::switch_link_speed(kCarrierSpeedCodes)) {
        session::end_failure();
        return false;
    }
    com::write_byte(syom::kCmdSend); // the carrier's answer shows whether it arrived
    if (!com::read_block(header.data(), syom::kHeaderSize) || !com::write_byte(header[15]) ||
        !syom::header_ok(header.data())) {
        session::end_failure(link_receive_error);
        return false;
    }
    session::end_success();
    return true;
}

void get_head(uint8_t* archive_count, int32_t* free_bytes, uint8_t* header0, uint8_t* ok) {
    *archive_count = 0;
    *free_bytes = 0;
    *ok = 0;
    const auto line = session::line_claim::take();
    if (!line)
        return;
    std::array<uint8_t, syom::kHeaderSize> header{};
    if (!read_header(header))
        return;
    *ok = 1;
    *archive_count = syom::header_archive_count(header.data());
    *free_bytes = syom::header_free_bytes(header.data());
    if (header0)
        *header0 = header[0];
}

// One step of the clear confirmation: send the byte, expect the answer.
bool confirm_step(uint8_t confirmation, uint8_t expected_answer) {
    uint8_t answer = 0;
    if (!com::write_byte(confirmation) || !com::read_byte(answer)) {
        session::end_failure(link_no_answer);
        return false;
    }
    if (answer != expected_answer) {
        session::end_failure(link_connection_error);
        return false;
    }
    return true;
}

} // namespace
} // namespace surel

using namespace surel;

extern "C" {

SUREL_API void s5_syom_gethead(uint8_t* archive_count, int32_t* free_bytes, uint8_t* ok) {
    surel::guarded_void("s5_syom_gethead", [&] {
        get_head(archive_count, free_bytes, nullptr, ok);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API void s5_syom_gethead2(uint8_t* archive_count, int32_t* free_bytes, uint8_t* header0, uint8_t* ok) {
    surel::guarded_void("s5_syom_gethead2", [&] {
        get_head(archive_count, free_bytes, header0, ok);
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API void s5_syom_getdirentry(uint8_t index, carrier_entry* entry, uint8_t* ok) {
    surel::guarded_void("s5_syom_getdirentry", [&] {
        *ok = 0;
        const auto line = session::line_claim::take();
        if (!line || !open_command(syom::kCmdEntry, syom::kAckEntry))
            return;
        set_link_status(link_setting_speed);
        if (!com::write_byte(index))
            return session::end_failure(link_speed_error);
        std::array<uint8_t, syom::kEntrySize> bytes{};
        for (uint8_t& b : bytes) {
            if (!com::read_byte(b) || !com::write_byte(b))
                return session::end_failure(link_receive_error);
        }
        if (!syom::entry_ok(bytes.data(), index))
            return session::end_failure(link_receive_error);
        session::end_success();
        *ok = 1;
        const syom::Entry e = syom::decode_entry(bytes.data());
        entry->index = e.index;
        entry->type_code = e.type_code;
        entry->first_value = e.first_value;
        entry->device_number = e.device_number;
        entry->time_of_day = e.time_of_day;
        entry->day = e.day;
        entry->month = e.month;
        put_length_prefixed(entry->type_name, message_text(syom::type_message_code(e.type_code)));
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

SUREL_API void s5_syom_format(uint8_t* ok) {
    surel::guarded_void("s5_syom_format", [&] {
        *ok = 0;
        const auto line = session::line_claim::take();
        if (!line || !open_command(syom::kCmdClear, syom::kAckClear))
            return;
        if (!confirm_step(device::kCarrierClearConfirm1, device::kCarrierClearAnswer1) ||
            !confirm_step(device::kCarrierClearConfirm2, device::kCarrierClearAnswer2))
            return;
        session::end_success();
        *ok = 1;
    }, [&] {
        if (ok)
            *ok = 0;
    });
}

} // extern "C"
