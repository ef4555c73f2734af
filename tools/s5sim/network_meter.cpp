/*
 * Plays a Modbus meter on top of an image of blocks, each with three leading bytes, 32 data bytes
 * and a check byte. A request enters through answer(), which tests CRC and address; serve() checks
 * its form and passes it to the read or write side by register, and the body comes back to
 * answer() for address, CRC and line faults. Memory addresses count data bytes only, and
 * memory_byte() and store() translate them into image positions. The frame pointer, erase state
 * and clock live on between requests, so a reply can depend on earlier ones: an erase write starts
 * what later polls report.
 */
#include "network_meter.h"
#include "surelcom.h"

#include "device_constants.h"
#include "modbus_request.h"
#include "sum255.h"

#include <algorithm>

namespace s5sim {
namespace {

namespace mb = surel::modbus;
namespace dev = surel::device;

constexpr size_t kBlock = S5_BLOCK_SIZE;
constexpr size_t kBlockData = 32;
constexpr uint32_t kArchiveStart = 256;    // first memory address of the archives
constexpr uint32_t kDescriptorAddress = 128;
constexpr uint8_t kWrongTypeByte = 72;
constexpr uint8_t kFrameFlashError = 1, kFrameFirst = 2, kFrameLast = 4;

// The low byte goes first, as Modbus RTU has it. A CRC taken over a frame and its own CRC is then
// 0, which answer() uses as its test.
void append_crc(byte_vector& frame) {
    const uint16_t crc = mb::crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

// One decimal digit per half byte: 47 becomes 0x47.
uint8_t bcd(int v) { return static_cast<uint8_t>(v % 10 | (v / 10 % 10) << 4); }
// tens_mask names the bits the tens digit may use; a bit set outside it refuses the byte. With
// mask 3, 0x23 passes and 0x63 does not.
bool bcd_digits_ok(uint8_t b, uint8_t tens_mask) { return (b & 15) <= 9 && ((b >> 4) & ~tens_mask) == 0 && ((b >> 4) & tens_mask) <= 9; }
// Bits outside the mask are ignored here, so a day byte can be passed with its year bits still in
// place.
int from_bcd(uint8_t b, uint8_t tens_mask) { return (b & 15) + ((b >> 4) & tens_mask) * 10; }

// The month must be 1..12, as it indexes the table; set_clock checks that first.
int days_in_month(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

modbus_meter::modbus_meter(uint8_t address, byte_vector image, modbus_faults faults)
    : address_(address), image_(std::move(image)), faults_(faults) {}

uint8_t modbus_meter::memory_byte(uint32_t address) const {
    // Each 32 data bytes take up one whole block, and 3 skips the bytes before the data. Address
    // 41 is byte 9 of block 1: 36 + 9 + 3 = 48.
    const size_t at = address / kBlockData * kBlock + address % kBlockData + 3;
    return at < image_.size() ? image_[at] : 0xFF;
}

void modbus_meter::store(uint32_t address, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) {
        const size_t block = address / kBlockData;
        const size_t at = block * kBlock + address % kBlockData + 3;
        // Bytes beyond the image are dropped without an error; those before the end stay written.
        if (at >= image_.size())
            return;
        image_[at] = b;
        uint8_t* start = image_.data() + block * kBlock;
        // The block is resealed after each byte, so a run that crosses into the next block leaves
        // both with a right check byte.
        start[kBlock - 1] = surel::sum255_check_byte(start, kBlock - 1);
        ++address;
    }
}

std::optional<byte_vector> modbus_meter::answer(std::span<const uint8_t> request, bool any_address) {
    // Four bytes are the least that hold address, function and CRC, and the size test guards the
    // indexing below. A damaged request gets no answer at all, not an exception.
    if (faults_.silent || request.size() < 4 || mb::crc16(request.data(), request.size()) != 0)
        return std::nullopt;
    if (!any_address && request[0] != address_)
        return std::nullopt;
    const uint8_t function = request[1];
    uint8_t exception = faults_.exception;
    // A forced exception skips serve(), so the request changes nothing in the meter.
    byte_vector reply = exception == 0 ? serve(request, exception) : byte_vector{};
    // The result is another address within 1..99: 5 becomes 6, and 99 becomes 1.
    const uint8_t reply_address = faults_.wrong_address ? static_cast<uint8_t>(address_ % 99 + 1) : address_;
    if (exception != 0)
        reply = {static_cast<uint8_t>(function | mb::kExceptionBit), exception};
    reply.insert(reply.begin(), reply_address);
    append_crc(reply);
    // The damage is done after the CRC was appended, and XOR with a nonzero value is sure to
    // change the byte.
    if (faults_.bad_crc || damage_reply_)
        reply.back() ^= 0x5A;
    // Cleared after each reply, so the damage chosen for one archive frame does not reach the next
    // answer.
    damage_reply_ = false;
    return reply;
}

// Body of the reply after the address, or nothing with an exception code.
byte_vector modbus_meter::serve(std::span<const uint8_t> request, uint8_t& exception) {
    const uint8_t function = request[1];
    const bool is_read = function == mb::kFuncRead && request.size() == mb::kReadRequestSize;
    // The minimum size is tested first because the expected length is computed from byte 6.
    const bool is_write = function == mb::kFuncWrite && request.size() >= 9 &&
                          request.size() == static_cast<size_t>(mb::write_request_size(request[6]));
    if (!is_read && !is_write) {
        exception = kIllegalFunction;
        return {};
    }
    if (request[4] != 0 || request[5] != 0) { // this meter's register count is always 0
        exception = kIllegalValue;
        return {};
    }
    // The register comes low byte first, unlike the register address in standard Modbus: bytes
    // 0x34 0x12 mean 0x1234.
    const auto reg = static_cast<uint16_t>(request[2] | request[3] << 8);
    return is_read ? read_reply(reg, exception) : write_reply(reg, request.subspan(7, request[6]), exception);
}

// Body of a read reply after the address: function, byte count, data.
byte_vector modbus_meter::read_reply(uint16_t reg, uint8_t& exception) {
    byte_vector data;
    switch (reg) {
    case mb::kRegArchiveConfig: {
        data.assign(32, 0);
        data[0] = image_.size() > 1 ? static_cast<uint8_t>(image_[1] + 1) : 0;
        for (uint32_t i = 0; i < mb::kDescriptorBytes; ++i)
            data[1 + i] = memory_byte(kDescriptorAddress + i);
        break;
    }
    case mb::kRegEraseState:
        // A negative count means no erase is under way, which reads as finished. The tests below
        // have a fixed precedence: failure, stuck, duration, then steps.
        if (erase_polls_ < 0) {
            data = {1, 100};
        } else if (faults_.erase_fails) {
            data = {2, 0};
            erase_polls_ = -1;
        } else if (faults_.erase_stuck) {
            data = {0, 13};
        } else if (erase_duration_.count() > 0) {
            // Read once, so that the state and the percentage in one reply agree.
            const uint8_t progress = erase_progress();
            data = {uint8_t(progress >= 100 ? 1 : 0), progress};
            if (progress >= 100)
                erase_polls_ = -1;
        } else if (erase_polls_ < erase_steps_) {
            // With 4 steps the polls report 0, 25, 50 and 75 %, and the fifth reports the end.
            // With 0 steps the first poll does.
            data = {0, static_cast<uint8_t>(erase_polls_ * 100 / std::max(erase_steps_, 1))};
            ++erase_polls_;
        } else {
            data = {1, 100};
            erase_polls_ = -1;
        }
        break;
    case mb::kRegArchiveFrame: {
        // A download that is to fail ends on its first frame request.
        if (next_frame_ == 0 && failed_downloads_ < faults_.fail_downloads) {
            // The frame pointer stays at 0, so each new attempt meets this test again until the
            // set number has failed.
            ++failed_downloads_;
            exception = kSlaveFailure;
            return {};
        }
        const uint32_t blocks = static_cast<uint32_t>(image_.size() / kBlock);
        // The frame is built before the pointer moves. The damage count below rises only while
        // that fault is on: with every = 3 and count = 2, replies 3 and 6 are damaged, and reply 9
        // is not because 9 / 3 exceeds 2.
        data = frame_reply(next_frame_);
        // The meter moved on; only the line damaged the reply.
        damage_reply_ = faults_.bad_frame_every > 0 && ++frames_served_ % faults_.bad_frame_every == 0 &&
                        (faults_.bad_frame_count < 0 || frames_served_ / faults_.bad_frame_every <= faults_.bad_frame_count);
        // After the last frame the pointer returns to 0, so the next request begins a new
        // download. The test for 0 blocks avoids a division by zero.
        next_frame_ = blocks == 0 ? 0 : (next_frame_ + 1) % blocks;
        break;
    }
    // Shows the frame at the pointer without moving it, and without touching the failure and
    // damage counters.
    case mb::kRegReadFrame: data = frame_reply(next_frame_); break;
    case mb::kRegCurrentValues: data = current_values_message(); break;
    case mb::kRegVersion: data = {3, 3}; break;
    case dev::kRegWriteUnlock: data = {1}; break;
    default: exception = kIllegalAddress; return {};
    }
    // The size is taken before the insertion, so the byte count covers the data alone.
    data.insert(data.begin(), {mb::kFuncRead, static_cast<uint8_t>(data.size())});
    return data;
}

// Body of a write confirmation after the address, or an exception.
byte_vector modbus_meter::write_reply(uint16_t reg, std::span<const uint8_t> data, uint8_t& exception) {
    switch (reg) {
    case dev::kRegEraseArchive:
        if (data.size() != 1 || data[0] != dev::kEraseCode) {
            exception = kIllegalValue;
            return {};
        }
        // The memory is blanked at once; the polls afterwards only play out the time. Setting the
        // poll count to 0 is what marks the erase as running.
        erase_archives();
        erase_polls_ = 0;
        erase_started_ = std::chrono::steady_clock::now();
        break;
    case dev::kRegWriteConfig:
        if (data.size() != mb::kDescriptorBytes) {
            exception = kIllegalValue;
            return {};
        }
        // All three groups of 7 bytes are checked before anything is stored, so a refused write
        // leaves the old configuration whole.
        for (size_t g = 0; g < 3; ++g) {
            if (!surel::sum255_ok(data.data() + g * 7, 7)) {
                exception = kIllegalValue;
                return {};
            }
        }
        store(kDescriptorAddress, data);
        break;
    case dev::kRegWriteClock:
        if (!set_clock(data)) {
            exception = kIllegalValue;
            return {};
        }
        break;
    case mb::kRegFrameAddress: {
        if (data.size() != mb::kFrameAddressBytes) {
            exception = kIllegalValue;
            return {};
        }
        // 24 bits, low byte first: 2, 1, 0 give frame 258.
        const uint32_t frame = data[0] | data[1] << 8 | data[2] << 16;
        // Keeps the pointer within the image. An image without blocks refuses every address.
        if (frame >= image_.size() / kBlock) {
            exception = kIllegalValue;
            return {};
        }
        if (!faults_.ignore_frame_address)
            next_frame_ = frame;
        break;
    }
    default: exception = kIllegalAddress; return {};
    }
    return {mb::kFuncWrite, static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(reg >> 8), 0, 0};
}

// Frame data: flags, then one image block as a download would send it.
byte_vector modbus_meter::frame_reply(uint32_t index) {
    const uint32_t blocks = static_cast<uint32_t>(image_.size() / kBlock);
    // The clock has to be stamped before the block is copied, or the frame would carry the
    // previous time.
    if (index == 0)
        stamp_clock();
    // The 0xFF filling is what goes out when the index has no block, as with an empty image.
    byte_vector data(1 + kBlock, 0xFF);
    uint8_t flags = 0;
    if (faults_.flash_error)
        flags |= kFrameFlashError;
    // Without a last frame the ring goes round; only its very first frame is
    // marked first, so a reader sees one endless stream.
    if (index == 0 && !(faults_.no_last_frame && first_frame_sent_))
        flags |= kFrameFirst;
    // Set only after the test above, so the first pass through frame 0 still gets its mark.
    if (index == 0)
        first_frame_sent_ = true;
    // Of 10 blocks, index 9 is the last. An image of one block gets both the first and the last
    // mark.
    if (index + 1 >= blocks && !faults_.no_last_frame)
        flags |= kFrameLast;
    data[0] = flags;
    if (index < blocks)
        std::copy_n(image_.begin() + index * kBlock, kBlock, data.begin() + 1);
    // Offset 1 is the block's first byte, after the flags. Only the reply is changed, not the
    // image.
    if (faults_.wrong_type_block == static_cast<long>(index))
        data[1] = kWrongTypeByte;
    return data;
}

byte_vector modbus_meter::current_values_message() const {
    const bool with_serial = !faults_.short_message;
    byte_vector m(with_serial ? 26 : 22, 0);
    m[0] = static_cast<uint8_t>(m.size());
    m[1] = 35;
    for (int i = 0; i < 4; ++i) {
        m[2 + i] = memory_byte(i);     // total volume counter
        m[6 + i] = memory_byte(5 + i); // operating time
    }
    m[14] = memory_byte(10); // scale
    m[15] = memory_byte(18); // tenths value
    m[16] = memory_byte(19);
    m[19] = 0;               // status: all well
    m[20] = memory_byte(26); // medium
    // Covers the 21 bytes before it, so it must follow all assignments to them; the serial number
    // gets a check byte of its own.
    m[21] = surel::sum255_check_byte(m.data(), 21);
    if (with_serial) {
        for (int i = 0; i < 3; ++i)
            m[22 + i] = memory_byte(28 + i);
        m[25] = surel::sum255_check_byte(m.data() + 22, 3);
    }
    return m;
}

bool modbus_meter::set_clock(std::span<const uint8_t> r) {
    if (r.size() != mb::kClockBytes || r[6] != 0 || r[7] != 0)
        return false;
    // The upper two bits of the day byte hold the year modulo 4, so they are masked off before the
    // digits are tested.
    if (!bcd_digits_ok(r[1], 15) || !bcd_digits_ok(r[2], 15) || !bcd_digits_ok(r[3], 3) ||
        !bcd_digits_ok(r[4] & 0x3F, 3) || !bcd_digits_ok(r[5], 1))
        return false;
    // Years count from 1972, itself a leap year: 52 means 2024, and its day byte must then carry 0
    // in the upper two bits.
    const int year = 1972 + r[0];
    const int sec = from_bcd(r[1], 15), min = from_bcd(r[2], 15), hour = from_bcd(r[3], 3);
    const int day = from_bcd(r[4], 3), month = from_bcd(r[5], 1);
    if (sec > 59 || min > 59 || hour > 23 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(month, year) || (r[4] >> 6) != year % 4)
        return false;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    clock_ = t;
    // A steady clock measures the time since the setting, so changes to the host's own clock do
    // not shift the meter's.
    clock_set_at_ = std::chrono::steady_clock::now();
    return true;
}

// Writes the running clock into the parameter date of block 0, as the meter
// does when it is read.
void modbus_meter::stamp_clock() {
    // Until a host has set the clock, the dates in the image stay as they are.
    if (!clock_)
        return;
    // Works on a copy: clock_ stays the starting point, and the elapsed time is not added twice.
    std::tm t = *clock_;
    t.tm_sec += static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clock_set_at_).count());
    // timegm carries the surplus seconds over without time zone or daylight saving: 23:59:50 plus
    // 15 s becomes 00:00:05 of the next day.
    const std::time_t flat = timegm(&t);
    gmtime_r(&flat, &t);
    const uint8_t date[] = {bcd(t.tm_min), bcd(t.tm_hour), bcd(t.tm_mday), bcd(t.tm_mon + 1)};
    byte_vector group(date, date + 4);
    group.push_back(surel::sum255_check_byte(group.data(), 4));
    store(21, group);
    const uint8_t year = static_cast<uint8_t>(t.tm_year + 1900 - 1972);
    // Address 41 lies in block 1, not in block 0. Stamping at frame 0 gets the year in place
    // before a host reading in order reaches frame 1.
    store(41, std::span(&year, 1));
}

uint8_t modbus_meter::erase_progress() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - erase_started_);
    // Capped at 100 before the narrowing, as a long wait would overflow the byte. The duration
    // must not be 0; read_reply calls this only when it is positive.
    return static_cast<uint8_t>(std::min<long long>(100, elapsed.count() * 100 / erase_duration_.count()));
}

void modbus_meter::erase_archives() {
    const uint32_t memory = static_cast<uint32_t>(image_.size() / kBlock * kBlockData);
    // The comparison keeps the unsigned subtraction from wrapping on a small image. Ten blocks
    // hold 320 bytes, so 64 are blanked, in blocks 8 and 9; blocks 0 to 7 keep their contents.
    const byte_vector blank(memory > kArchiveStart ? memory - kArchiveStart : 0, 0xFF);
    store(kArchiveStart, blank);
}

} // namespace s5sim
