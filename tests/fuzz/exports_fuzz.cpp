// Calls the exports with hostile arguments: any slot index, block counts and
// last indexes up to the 32-bit limits, memory codes and flags out of range,
// replies of any length, length-prefixed names of any content. No export may
// throw, abort or read or write outside what the caller handed it.
#include "surelcom.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the fuzz input front to back; zeros once it runs out.
class input {
public:
    input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return int32_t(v);
    }
    // Either a small value, a value near a size class, or any 32-bit value.
    int32_t count() {
        switch (byte() % 4) {
        case 0: return int32_t(byte());
        case 1: return S5_MEMORY_UNIT_BLOCKS * (byte() % 6) + (byte() % 2) * S5_SERVICE_AREA_BLOCKS;
        case 2: return S5_MAX_FORCED_BYTES - 2 + byte() % 4;
        default: return int32();
        }
    }
    void fill(uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = byte();
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

int32_t silent(const char*, const char*, int32_t, int32_t, void*) { return S5_ANSWER_CANCEL; }

// The caller's image buffer: large enough for every last index the library accepts.
std::vector<uint8_t>& image_buffer() {
    static std::vector<uint8_t> buffer(std::size_t(S5_MAX_FORCED_BYTES));
    return buffer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    s5_set_message_handler(silent, nullptr);
    s5_fastload_mode(1);
    input in(data, size);
    std::vector<uint8_t>& image = image_buffer();
    std::fill_n(image.begin(), std::min<std::size_t>(image.size(), 4096), in.byte());

    // An image slot from claims of any size; a refused claim takes no slot.
    uint8_t slot = 200;
    const int32_t last_index = in.count(), blocks = in.count();
    const int32_t code = s5_force_archive_arr(in.byte() % 7, &slot, image.data(), last_index, blocks,
                                              in.byte(), in.byte());
    if (code == S5_START_OK) {
        device_params params;
        uint8_t valid = 0, units = 0;
        s5statd3_getparams(slot, &params, &valid);
        archive_descriptors d{};
        s5statd3_getarcdescr(slot, &units, &d, &valid);
        uint8_t position = 0, record[8];
        s5statd3_getarcrec_nest(slot, uint16_t(in.int32()), &position, record, in.int32(), &valid);
        s5_free_data(slot);
    }
    uint8_t memory_code = 0, service_area = 0;
    s5_image_geometry(in.int32(), &memory_code, &service_area);

    // Reply copies and checks with any slot and any stated length.
    uint8_t answer[256], answer_length = 0, is_answer = 0;
    s5_get_netotvet(in.byte(), answer, in.int32(), &answer_length, &is_answer);
    s5_modbus_get_netotvet(in.byte(), answer, in.int32(), in.byte());
    uint8_t reply[256];
    in.fill(reply, sizeof reply);
    uint8_t crc_ok = 0, exception = 0, exception_code = 0;
    s5_modbus_otvetcheck(uint16_t(in.byte()), reply, in.int32(), &crc_ok, &exception, &exception_code);
    current_values values;
    int32_t serial = 0;
    s5statd3_getcurvals(in.byte(), &values, &is_answer);
    s5statd3_getserial(in.byte(), &serial, &is_answer);

    // Request builders with any address and any frame address.
    uint8_t request[64];
    const uint8_t address = in.byte();
    s5_modbus_getarcconfig(address, request, in.int32());
    s5_modbus_setkadradr(address, request, in.int32(), in.int32(), in.byte());
    uint8_t descriptors[21];
    in.fill(descriptors, sizeof descriptors);
    s5_modbus_writedescrs(address, request, in.int32(), descriptors, in.int32());

    // Loads of files named by any length-prefixed text (nothing is written).
    uint8_t name[256], out_name[256], description[256], first[8], second[8], ok = 0;
    in.fill(name, sizeof name);
    if (s5_load_arc(name, out_name, in.int32(), &ok, S5_DEVICE_METER, &slot) == S5_START_OK)
        s5_free_data(slot);
    if (s5_load_arc_adv(name, description, in.int32(), first, second, out_name, in.int32(), &ok,
                        S5_DEVICE_METER, &slot) == S5_START_OK)
        s5_free_data(slot);

    // Settings of any value, and releases of any slot.
    s5_timeout([&] {
        float f;
        const int32_t bits = in.int32();
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }());
    s5commut_setcommutation(name);
    s5_free_data(in.byte());
    return 0;
}
