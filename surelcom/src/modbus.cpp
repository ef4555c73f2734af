// Modbus request builders and the reply check of the library's interface.
#include "device_constants.h"
#include "export_guard.h"
#include "modbus_request.h"
#include "surelcom.h"

#include <ctime>

namespace modbus = surel::modbus;
namespace device = surel::device;

extern "C" {

// Returns the frame length, 8, or hands guarded 0 as the failure value. The last parameter is not
// read, so request must have room for 8 bytes; the same holds for the other read builders here.
SUREL_API int32_t s5_modbus_getarcconfig(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_getarcconfig", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegArchiveConfig, request);
    });
}

SUREL_API int32_t s5_modbus_geterasestate(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_geterasestate", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegEraseState, request);
    });
}

// Register 266 is 0x010A and goes out low byte first, as 0x0A, 0x01.
SUREL_API int32_t s5_modbus_getarckadr(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_getarckadr", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegArchiveFrame, request);
    });
}

SUREL_API int32_t s5_modbus_getcurvals(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_getcurvals", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegCurrentValues, request);
    });
}

SUREL_API int32_t s5_modbus_readkadr(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_readkadr", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegReadFrame, request);
    });
}

SUREL_API int32_t s5_modbus_getversion(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_getversion", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, modbus::kRegVersion, request);
    });
}

// Despite the name this builds a read request (function 3), so no data bytes are sent and the
// length is again 8.
SUREL_API int32_t s5_modbus_writeunlock(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_writeunlock", int32_t(0), [&]() -> int32_t {
        return modbus::build_read_request(network_address, device::kRegWriteUnlock, request);
    });
}

// One data byte makes a 10-byte frame: 7 bytes up to the count, the code, and 2 of CRC.
SUREL_API int32_t s5_modbus_erasearc(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_erasearc", int32_t(0), [&]() -> int32_t {
        const uint8_t code = device::kEraseCode;
        return modbus::build_write_request(network_address, device::kRegEraseArchive, &code, 1, request);
    });
}

// Exactly kDescriptorBytes (21) are copied from descriptors, whatever the unread last parameter
// says, so the caller must supply that many. The finished frame takes 30 bytes in request.
SUREL_API int32_t s5_modbus_writedescrs(uint8_t network_address, uint8_t* request, int32_t,
                                        const uint8_t* descriptors, int32_t) {
    return surel::guarded("s5_modbus_writedescrs", int32_t(0), [&]() -> int32_t {
        return modbus::build_write_request(network_address, device::kRegWriteConfig, descriptors,
                                           modbus::kDescriptorBytes, request);
    });
}

// The time is taken when the frame is built, not when it is sent, so a caller that holds the frame
// back sets the meter's clock late by that delay. The frame is 17 bytes long.
SUREL_API int32_t s5_modbus_writetime(uint8_t network_address, uint8_t* request, int32_t) {
    return surel::guarded("s5_modbus_writetime", int32_t(0), [&]() -> int32_t {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r fills our own structure; localtime would share a static one with other
        // threads.
        localtime_r(&now, &local);
        const auto record = modbus::clock_record(local);
        return modbus::build_write_request(network_address, device::kRegWriteClock, record.data(),
                                           modbus::kClockBytes, request);
    });
}

// Builds a 13-byte frame. Any nonzero flag is sent as 255.
SUREL_API int32_t s5_modbus_setkadradr(uint8_t network_address, uint8_t* request, int32_t,
                                       int32_t frame_address, uint8_t flag) {
    return surel::guarded("s5_modbus_setkadradr", int32_t(0), [&]() -> int32_t {
        // Only the low 24 bits of the address are sent: 0x01020304 goes out as 04 03 02, and the
        // top byte is lost. The cast to unsigned makes the shifts work on the plain bit pattern.
        const auto data = modbus::frame_address_data(static_cast<uint32_t>(frame_address), flag != 0);
        return modbus::build_write_request(network_address, modbus::kRegFrameAddress, data.data(),
                                           modbus::kFrameAddressBytes, request);
    });
}

// Outputs are written only as far as they are known. With a bad CRC only crc_ok is set, and
// exception_code is set only for an exception reply, so the caller must test them in that order or
// preset them.
SUREL_API void s5_modbus_otvetcheck(uint16_t reply_length, const uint8_t* reply, int32_t, uint8_t* crc_ok,
                                    uint8_t* exception, uint8_t* exception_code) {
    surel::guarded_void("s5_modbus_otvetcheck", [&] {
        const modbus::ReplyCheck check = modbus::check_reply(reply, reply_length);
        *crc_ok = check.crc_ok ? 1 : 0;
        // Without a matching CRC the function byte may itself be damaged, so no exception is
        // reported from it.
        if (!check.crc_ok)
            return;
        *exception = check.exception ? 1 : 0;
        if (check.exception)
            *exception_code = check.exception_code;
    });
}

} // extern "C"
