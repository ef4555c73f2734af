// Raw Modbus RTU exchanges with simulated meters on an RS-485 network: the
// frame-by-frame archive download, configuration and clock writes, every
// fault the application checks for, and the time a silent meter costs.
#include "meter_on_pty.h"
#include "modbus_request.h"
#include "sum255.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <vector>

using namespace surel::test;

namespace {

using Bytes = std::vector<uint8_t>;
using Builder = int32_t (*)(uint8_t, uint8_t*, int32_t);

// Result of one exchange, copied out so that it outlives the slot. The bytes stay empty if no
// reply could be fetched.
struct reply {
    uint8_t ok = 0, link = 0;
    Bytes bytes;
};

// One exchange as the viewer runs it: start, copy the reply, release the slot.
reply transact(const Bytes& request, uint8_t expected, bool own_port = true) {
    reply r;
    // The exchange overwrites both: slot with the number of the slot that holds the reply, and
    // length, which goes in as the expected size, with the number of bytes received.
    uint8_t slot = 200, length = expected;
    EXPECT_EQ(s5_modbus_exchange(S5_DEVICE_METER, &slot, request.data(), 100, uint8_t(request.size()), &length,
                                 own_port ? 1 : 0),
              0);
    EXPECT_EQ(s5_comwork_finished(), 1) << "the exchange runs in the caller's thread";
    r.ok = s5_comwork_ok();
    r.link = s5_svaz_state();
    Bytes buffer(255, 0xEE);
    // length is now the received count, so a reply shorter than expected is cut to its real size
    // and the 0xEE filler is left out.
    if (s5_modbus_get_netotvet(slot, buffer.data(), 100, length) == 1)
        r.bytes.assign(buffer.begin(), buffer.begin() + length);
    // Released only after the copy, and also when the exchange failed.
    s5_free_data(slot);
    return r;
}

Bytes request(Builder build, uint8_t address) {
    uint8_t r[50] = {};
    // The builder returns the size of the request it wrote, and that sets the end of the range.
    return Bytes(r, r + build(address, r, sizeof r));
}

// A 400 ms gap time-out while it lives, so replies shorter than expected end quickly.
struct short_gap {
    short_gap() { s5_timeout(0.4f); }
    ~short_gap() { s5_timeout(2.0f); }
};

// The 0xEE values show which outputs the check left alone: after a bad CRC, exception and code
// keep them.
struct check {
    uint8_t crc_ok = 0, exception = 0xEE, code = 0xEE;
};
check check_reply(const Bytes& r) {
    check c;
    s5_modbus_otvetcheck(uint16_t(r.size()), r.data(), 100, &c.crc_ok, &c.exception, &c.code);
    return c;
}

TEST(ModbusNetwork, DownloadsTheAddressedMetersArchiveFrameByFrame) {
    meter_on_pty net({"--mode", "network", "--addresses", "1,5,17"}, 2);
    s5_force_svaz_state(7);
    // The port is opened once for the whole download, so the exchanges below pass own_port as
    // false.
    s5_com_open();
    Bytes image;
    uint8_t memory_code = 1, service = 1;
    for (int frame = 0;; ++frame) {
        // The image has 1024 frames, so 1200 is reached only if the last-frame flag fails to come.
        // The test then fails instead of looping for ever.
        ASSERT_LT(frame, 1200) << "no last-frame flag";
        const reply r = transact(request(s5_modbus_getarckadr, 5), 42, false);
        ASSERT_EQ(r.ok, 1);
        // A frame is 42 bytes: address, function and one more byte, flags at byte 3, a 36-byte
        // block at bytes 4 to 39, and two CRC bytes.
        ASSERT_EQ(r.bytes.size(), 42u);
        ASSERT_EQ(check_reply(r.bytes).crc_ok, 1);
        ASSERT_EQ(r.bytes[0], 5);
        ASSERT_EQ(r.bytes[4], 71);
        // Bit 1 of the flags marks the first frame and bit 2 the last. The memory code and the
        // service mark are taken from the first frame alone, where the code is one more than byte
        // 5.
        if (r.bytes[3] & 2) {
            EXPECT_EQ(frame, 0);
            memory_code = uint8_t(r.bytes[5] + 1);
            service = r.bytes[6] == 255;
        }
        // Only the 36-byte blocks go into the image. Header and CRC would shift the blocks that
        // follow.
        image.insert(image.end(), r.bytes.begin() + 4, r.bytes.begin() + 40);
        if (r.bytes[3] & 4)
            break;
    }
    s5_force_svaz_state(0);
    s5_com_close();
    EXPECT_EQ(image.size(), 1024u * 36);
    // The call below is told 200000, far more than the 36864 bytes downloaded, so the image is
    // padded with zeros to be at least that large.
    image.resize(200001);
    uint8_t slot = 200;
    ASSERT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), 200000, 1024, memory_code, service), 0);
    int32_t serial = 0;
    uint8_t valid = 0;
    ASSERT_EQ(s5statd3_getarc_serial(slot, &serial, &valid), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(serial, 10005) << "the image of the meter at address 5";
    s5_free_data(slot);
}

TEST(ModbusNetwork, EraseThenConfigurationWrite) {
    meter_on_pty net({"--mode", "network", "--addresses", "3", "--erase-steps", "3"});
    ASSERT_EQ(transact(request(s5_modbus_erasearc, 3), 8).bytes.size(), 8u);
    std::vector<int> progress;
    // Polls until byte 3 turns to 1. Until then byte 4 is the progress in percent, so three steps
    // give 0, 33 and 66, and the fourth poll reports the end.
    for (;;) {
        const reply s = transact(request(s5_modbus_geterasestate, 3), 7);
        ASSERT_EQ(s.bytes.size(), 7u);
        ASSERT_EQ(check_reply(s.bytes).exception, 0);
        if (s.bytes[3] == 1)
            break;
        ASSERT_EQ(s.bytes[3], 0);
        progress.push_back(s.bytes[4]);
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));

    Bytes groups{12, 0, 0, 1, 0, 0, 0, 31, 0, 0, 0x0D, 0, 0, 0, 10, 0, 0x18, 0x25, 0, 0, 0};
    // The data is three groups of seven bytes, where the seventh is a check byte over the six
    // before it. The zeros at indexes 6, 13 and 20 are filled in here.
    for (int g = 0; g < 3; ++g)
        groups[g * 7 + 6] = surel::sum255_check_byte(&groups[g * 7], 6);
    uint8_t write[40] = {};
    s5_modbus_writedescrs(3, write, sizeof write, groups.data(), 30);
    // 7 header bytes, 21 data bytes and 2 CRC bytes make the 30 sent.
    const reply w = transact(Bytes(write, write + 30), 8);
    ASSERT_EQ(w.bytes.size(), 8u);
    EXPECT_EQ(check_reply(w.bytes).crc_ok, 1);
    EXPECT_EQ(check_reply(w.bytes).exception, 0);
    const reply c = transact(request(s5_modbus_getarcconfig, 3), 37);
    ASSERT_EQ(c.bytes.size(), 37u);
    // Reading the configuration back shows that the meter stored it. The groups come back at bytes
    // 4 to 24 of the reply.
    EXPECT_EQ(Bytes(c.bytes.begin() + 4, c.bytes.begin() + 25), groups);
}

TEST(ModbusNetwork, ClockWriteSetsTheMetersClock) {
    meter_on_pty net({"--mode", "network", "--addresses", "9"});
    const reply w = transact(request(s5_modbus_writetime, 9), 8);
    ASSERT_EQ(w.bytes.size(), 8u);
    ASSERT_EQ(check_reply(w.bytes).exception, 0);
    const std::time_t now = std::time(nullptr);
    // The clock is checked through the first archive frame, as its block carries the date.
    const reply f = transact(request(s5_modbus_getarckadr, 9), 42);
    ASSERT_EQ(f.bytes.size(), 42u);
    ASSERT_EQ(f.bytes[3] & 2, 2) << "first frame";
    // Block 0 of the frame carries the meter's date: minute, hour, day, month at block bytes 24..27.
    auto bcd = [](int v) { return uint8_t(v / 10 << 4 | v % 10); };
    bool matched = false;
    // The minute can change between the write, the reading of now and the frame, so one minute
    // either way is accepted.
    for (std::time_t t : {now - 60, now, now + 60}) {
        std::tm tm{};
        localtime_r(&t, &tm);
        const Bytes expected{bcd(tm.tm_min), bcd(tm.tm_hour), bcd(tm.tm_mday), bcd(tm.tm_mon + 1)};
        // The block starts at reply byte 4, so its bytes 24 to 27 are reply bytes 28 to 31.
        matched = matched || Bytes(f.bytes.begin() + 4 + 24, f.bytes.begin() + 4 + 28) == expected;
    }
    EXPECT_TRUE(matched);
}

TEST(ModbusNetwork, MeterRefusesWhatItDoesNotKnow) {
    meter_on_pty net({"--mode", "network", "--addresses", "4"});
    auto with_crc = [](Bytes b) {
        const uint16_t crc = surel::modbus::crc16(b.data(), b.size());
        // The CRC travels low byte first. It is computed anew for altered requests, so the meter
        // refuses their content and does not just drop them.
        b.push_back(uint8_t(crc & 0xFF));
        b.push_back(uint8_t(crc >> 8));
        return b;
    };
    struct refused {
        const char* name;
        Bytes request;
        uint8_t code;
    };
    uint8_t erase[20];
    s5_modbus_erasearc(4, erase, sizeof erase);
    // Registers go out low byte first, so {1, 10} names a different register from the {10, 1} of
    // an archive request. The last case reuses the register bytes of a real erase request and
    // flips one bit of its code.
    const refused cases[] = {
        {"register sent high byte first", with_crc({4, 3, 1, 10, 0, 0}), 2},
        {"unknown register", with_crc({4, 3, 0x34, 0x12, 0, 0}), 2},
        {"unknown function", with_crc({4, 6, 0, 0, 0, 1}), 1},
        {"wrong erase code", with_crc({4, 16, erase[2], erase[3], 0, 0, 1, uint8_t(erase[7] ^ 1)}), 3},
    };
    for (const refused& c : cases) {
        const reply r = transact(c.request, 5);
        ASSERT_EQ(r.bytes.size(), 5u) << c.name;
        const check k = check_reply(r.bytes);
        EXPECT_EQ(k.crc_ok, 1) << c.name;
        EXPECT_EQ(k.exception, 1) << c.name;
        EXPECT_EQ(k.code, c.code) << c.name;
    }
    Bytes damaged = request(s5_modbus_getarcconfig, 4);
    // Byte 7 is the second CRC byte of the 8-byte request, so only the CRC is wrong. The meter
    // stays silent here, where the cases above got a 5-byte exception reply.
    damaged[7] ^= 1;
    EXPECT_EQ(transact(damaged, 8).ok, 0) << "a request with a wrong CRC gets no answer";
}

// A simulator fault and what the reply must then show. The exception and code count only if the
// CRC is right, and the flag and type bytes only if no exception is expected.
struct fault_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t crc_ok, exception, code;
    uint8_t address_byte, flags_bit0, type_byte;
};
// Makes the test framework print the case name in its output in place of the raw bytes of the
// struct.
void PrintTo(const fault_case& c, std::ostream* os) { *os << c.name; }

class ModbusFault : public ::testing::TestWithParam<fault_case> {};

TEST_P(ModbusFault, ShowsInTheReply) {
    const fault_case& c = GetParam();
    std::vector<std::string> args{"--mode", "network", "--addresses", "1,2"};
    args.insert(args.end(), c.sim_args.begin(), c.sim_args.end());
    meter_on_pty net(args);
    const short_gap gap; // a short exception reply ends at the gap time-out
    const reply r = transact(request(s5_modbus_getarckadr, 1), 42);
    ASSERT_EQ(r.ok, 1);
    // An exception reply has 5 bytes, the shortest that can arrive here.
    ASSERT_GE(r.bytes.size(), 5u);
    const check k = check_reply(r.bytes);
    EXPECT_EQ(k.crc_ok, c.crc_ok);
    if (c.crc_ok) {
        EXPECT_EQ(k.exception, c.exception);
        if (c.exception) {
            EXPECT_EQ(k.code, c.code);
        }
    }
    // A reply from the wrong address passes the check with a good CRC and no exception, so the
    // caller has to compare this byte itself.
    EXPECT_EQ(r.bytes[0], c.address_byte);
    if (!c.exception) {
        ASSERT_EQ(r.bytes.size(), 42u);
        EXPECT_EQ(r.bytes[3] & 1, c.flags_bit0);
        EXPECT_EQ(r.bytes[4], c.type_byte);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ModbusFault,
    ::testing::Values(fault_case{"intact", {}, 1, 0, 0, 1, 0, 71},
                      fault_case{"wrong_crc", {"--bad-crc"}, 0, 0, 0, 1, 0, 71},
                      fault_case{"exception", {"--exception", "4"}, 1, 1, 4, 1, 0, 0},
                      fault_case{"wrong_address", {"--wrong-address"}, 1, 0, 0, 2, 0, 71},
                      fault_case{"flash_error", {"--flash-error"}, 1, 0, 0, 1, 1, 71},
                      fault_case{"wrong_type", {"--wrong-type-block", "0"}, 1, 0, 0, 1, 0, 72},
                      fault_case{"fault_on_another_meter", {"--bad-crc", "--fault-address", "2"}, 1, 0, 0, 1, 0,
                                 71}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModbusExchange, SilentMeterEndsAfterTheReadTimeout) {
    meter_on_pty net({"--mode", "network", "--addresses", "1"});
    const auto start = std::chrono::steady_clock::now();
    uint8_t slot = 200, length = 8;
    const Bytes r = request(s5_modbus_geterasestate, 7); // nobody at address 7
    ASSERT_EQ(s5_modbus_exchange(S5_DEVICE_METER, &slot, r.data(), 100, 8, &length, 1), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_EQ(s5_svaz_state(), 0);
    EXPECT_EQ(length, 0);
    // 100 ms per expected byte + 1900 ms.
    EXPECT_GE(took, std::chrono::milliseconds(2650));
    // For 8 expected bytes that is 800 + 1900 = 2700 ms. The limits leave 50 ms below for timer
    // rounding and 500 ms above for a busy machine.
    EXPECT_LE(took, std::chrono::milliseconds(3200));
    uint8_t buffer[8];
    EXPECT_EQ(s5_modbus_get_netotvet(slot, buffer, 8, 8), 0) << "a silent line leaves no reply";
    s5_free_data(slot);
}

TEST(ModbusExchange, LongRepliesStayInsideEveryBuffer) {
    meter_on_pty net({"--mode", "network", "--addresses", "1", "--trailing-noise", "150"});
    const short_gap gap;
    // 255 is the largest size one byte can ask for. The reply never gets that long, so the
    // shortened gap time-out ends the exchange.
    uint8_t slot = 200, length = 255;
    const Bytes r = request(s5_modbus_geterasestate, 1);
    ASSERT_EQ(s5_modbus_exchange(S5_DEVICE_METER, &slot, r.data(), 100, 8, &length, 1), 0);
    EXPECT_EQ(s5_comwork_ok(), 1);
    // The 7-byte erase state and 150 bytes of noise make 157, so index 156 is the last byte
    // received and index 157 must keep its filler.
    ASSERT_EQ(length, 7 + 150);
    Bytes buffer(255, 0xEE);
    ASSERT_EQ(s5_modbus_get_netotvet(slot, buffer.data(), 255, 255), 1);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[156], 0x55);
    EXPECT_EQ(buffer[157], 0xEE) << "nothing copied beyond what the slot holds";
    s5_free_data(slot);
}

TEST(ModbusExchange, StartRefusalsAndAWriteFailure) {
    scoped_config_dir config;
    config.map_port(1, "/nonexistent/tty");
    s5_set_port(0, 48);
    const Bytes r = request(s5_modbus_getarcconfig, 1);
    uint8_t slot = 200, length = 37;
    // Device 4 is refused with code 3 before anything starts, so slot keeps its 200.
    EXPECT_EQ(s5_modbus_exchange(4, &slot, r.data(), 100, 8, &length, 1), 3);
    EXPECT_EQ(slot, 200);
    // The start itself succeeds and returns 0 although the port cannot be opened. The failure
    // shows only afterwards, in the ok flag and in link state 3, so callers must not rely on the
    // return value alone.
    ASSERT_EQ(s5_modbus_exchange(S5_DEVICE_METER, &slot, r.data(), 100, 8, &length, 1), 0);
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_EQ(s5_svaz_state(), 3);
    EXPECT_EQ(s5_comwork_finished(), 1);
    uint8_t buffer[40];
    EXPECT_EQ(s5_modbus_get_netotvet(slot, buffer, 40, 37), 0);
    EXPECT_EQ(s5_modbus_get_netotvet(101, buffer, 40, 37), 0);
    s5_free_data(slot);
}

} // namespace
