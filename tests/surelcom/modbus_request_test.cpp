// Byte-exact Modbus requests and the reply check.
#include "device_constants.h"
#include "modbus_request.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace dev = surel::device;

// These two put 16-bit values in sending order, low byte first: 0x4B37 gives 0x37, then 0x4B.
uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Appends the CRC computed by the library; anchored to known vectors below.
Bytes with_crc(Bytes b) {
    const uint16_t crc = surel::modbus::crc16(b.data(), b.size());
    b.push_back(lo(crc));
    b.push_back(hi(crc));
    return b;
}

TEST(ModbusCrc, MatchesPublishedVectors) {
    // The digits 1 to 9 are the customary test input for CRC algorithms. These fixed results
    // matter because with_crc() takes its CRC from the library and would otherwise hide an error
    // in it.
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(surel::modbus::crc16(check, sizeof check), 0x4B37);
    const uint8_t read[] = {1, 3, 0, 0, 0, 10};
    EXPECT_EQ(surel::modbus::crc16(read, sizeof read), 0xCDC5); // sent as C5 CD
}

TEST(ModbusRequests, ReadRequestsAreByteExact) {
    using Builder = int32_t (*)(uint8_t, uint8_t*, int32_t);
    struct Case {
        const char* name;
        Builder build;
        uint8_t address;
        Bytes expected;
    };
    // A request is address, function 3, register low byte first, two zero bytes and the CRC. The
    // first two cases spell out their CRC bytes, so they do not depend on with_crc().
    const Case cases[] = {
        {"getarckadr 5", s5_modbus_getarckadr, 5, {5, 3, 10, 1, 0, 0, 22, 86}},
        {"getarcconfig 0", s5_modbus_getarcconfig, 0, {0, 3, 0, 0, 0, 0, 68, 27}},
        {"geterasestate", s5_modbus_geterasestate, 12, with_crc({12, 3, 1, 0, 0, 0})},
        {"getcurvals", s5_modbus_getcurvals, 1, with_crc({1, 3, 11, 1, 0, 0})},
        {"readkadr", s5_modbus_readkadr, 99, with_crc({99, 3, 12, 1, 0, 0})},
        {"getversion", s5_modbus_getversion, 2, with_crc({2, 3, 13, 1, 0, 0})},
        {"writeunlock", s5_modbus_writeunlock, 3,
         with_crc({3, 3, lo(dev::kRegWriteUnlock), hi(dev::kRegWriteUnlock), 0, 0})},
    };
    for (const Case& c : cases) {
        // Zeroed and larger than the 8-byte request, so that a ninth byte written by the builder
        // would show.
        uint8_t out[16] = {};
        c.build(c.address, out, sizeof out);
        EXPECT_EQ(Bytes(out, out + 8), c.expected) << c.name;
        EXPECT_EQ(out[8], 0) << c.name << " wrote past the request";
    }
}

TEST(ModbusRequests, WriteRequestsAreByteExact) {
    uint8_t out[40] = {};
    s5_modbus_setkadradr(7, out, sizeof out, 1200, 0);
    // The address is sent as three bytes, low byte first: 1200 is 176 + 4 * 256, hence 176, 4, 0.
    // The 4 before them counts the data bytes, which include the flag.
    EXPECT_EQ(Bytes(out, out + 13), (Bytes{7, 16, 183, 0, 0, 0, 4, 176, 4, 0, 0, 152, 51}));
    s5_modbus_setkadradr(7, out, sizeof out, 0x123456, 1);
    // The last argument is sent as 255 when it is 1, and as 0 when it is 0.
    EXPECT_EQ(Bytes(out + 7, out + 11), (Bytes{0x56, 0x34, 0x12, 255}));

    s5_modbus_erasearc(5, out, sizeof out);
    EXPECT_EQ(Bytes(out, out + 10),
              with_crc({5, 16, lo(dev::kRegEraseArchive), hi(dev::kRegEraseArchive), 0, 0, 1, dev::kEraseCode}));

    Bytes descriptors(21);
    // Gives 21 different values from 1 to 141, so bytes that are swapped or shifted cannot go
    // unnoticed.
    for (int i = 0; i < 21; ++i)
        descriptors[i] = static_cast<uint8_t>(i * 7 + 1);
    uint8_t big[40] = {};
    s5_modbus_writedescrs(9, big, sizeof big, descriptors.data(), 30);
    Bytes expected{9, 16, lo(dev::kRegWriteConfig), hi(dev::kRegWriteConfig), 0, 0, 21};
    expected.insert(expected.end(), descriptors.begin(), descriptors.end());
    EXPECT_EQ(Bytes(big, big + 30), with_crc(expected));
    // The request ends at 7 + 21 + 2 = 30 bytes, and the byte after it must stay untouched.
    EXPECT_EQ(big[30], 0);
}

TEST(ModbusRequests, ClockRecordEncodesBcdAndLeapPhase) {
    std::tm t{};
    t.tm_year = 2009 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    auto r = surel::modbus::clock_record(t);
    // The first byte is the year less 1972, here 37. Seconds, minutes, hours, day and month follow
    // in BCD. The day byte also holds the year mod 4 in its top two bits: 2009 gives 1, so 0x40
    // and day 7 make 0x47.
    EXPECT_EQ(Bytes(r.begin(), r.end()), (Bytes{37, 0x09, 0x05, 0x14, 0x47, 0x03, 0, 0}));
    t.tm_year = 2031 - 1900; // year mod 4 = 3, tens of the day in bits 4..5
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    r = surel::modbus::clock_record(t);
    // Here the year mod 4 gives 3 * 64 = 0xC0, and with day 0x31 the byte is 0xF1. The tens of the
    // day still fit below the top two bits.
    EXPECT_EQ(Bytes(r.begin(), r.end()), (Bytes{59, 0x58, 0x59, 0x23, 0xF1, 0x12, 0, 0}));
}

TEST(ModbusRequests, WriteTimeStampsTheLocalClock) {
    uint8_t out[20] = {};
    // The clock is read before and after the call, since the second may change in between. The
    // record must match one of the two readings.
    const std::time_t before = std::time(nullptr);
    s5_modbus_writetime(4, out, sizeof out);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{4, 16, lo(dev::kRegWriteClock), hi(dev::kRegWriteClock), 0, 0, 8}));
    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    const auto ra = surel::modbus::clock_record(a), rb = surel::modbus::clock_record(b);
    const Bytes data(out + 7, out + 15);
    EXPECT_TRUE(data == Bytes(ra.begin(), ra.end()) || data == Bytes(rb.begin(), rb.end()));
    // A CRC taken over the data together with its own CRC, low byte first, comes out as 0. The 17
    // bytes are 7 of header, 8 of record and 2 of CRC.
    EXPECT_EQ(surel::modbus::crc16(out, 17), 0);
}

TEST(ModbusReplyCheck, CrcAndExceptionOutcomes) {
    struct Case {
        const char* name;
        Bytes reply;
        uint8_t crc_ok, exception, code;
    };
    const Bytes confirmation = with_crc({5, 16, 0xA5, 0xE7, 0, 0});
    Bytes corrupted = confirmation;
    // Flips one bit and leaves the old CRC in place, so the two no longer agree.
    corrupted[3] ^= 0x10;
    // 0xEE stands for an output the check must not write. Without an exception the code stays as
    // it was, and a bad or missing CRC leaves both exception and code. In the exception reply,
    // 0x90 is function 16 with its top bit set, and the byte after it is the code.
    const Case cases[] = {
        {"write confirmation", confirmation, 1, 0, 0xEE},
        {"exception 2", {1, 0x90, 2, 205, 193}, 1, 1, 2},
        {"one byte corrupted", corrupted, 0, 0xEE, 0xEE},
        {"too short to be a frame", {0xFF, 0xFF}, 0, 0xEE, 0xEE},
        {"empty", {}, 0, 0xEE, 0xEE},
    };
    for (const Case& c : cases) {
        // Starting all three at 0xEE also shows that crc_ok is written in every case, even for an
        // empty reply.
        uint8_t crc_ok = 0xEE, exception = 0xEE, code = 0xEE;
        s5_modbus_otvetcheck(static_cast<uint16_t>(c.reply.size()), c.reply.data(), 100, &crc_ok, &exception,
                             &code);
        EXPECT_EQ(crc_ok, c.crc_ok) << c.name;
        EXPECT_EQ(exception, c.exception) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

} // namespace
