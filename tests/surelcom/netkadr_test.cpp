// Frame exchange against the simulated meter: Modbus requests carried in
// frames, the configuration write sequence, and every failure row.
#include "meter_on_pty.h"
#include "sum255.h"

#include <gtest/gtest.h>

#include <vector>

using namespace surel::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Everything read back after one exchange: ok and link are the session's final status, got and
// is_answer come from fetching the reply.
struct frame_outcome {
    uint8_t ok = 0, link = 0, got = 0, is_answer = 0;
    Bytes answer;
};

// One frame exchange as the viewer runs it: start, wait, copy the answer, release.
frame_outcome exchange(const Bytes& payload) {
    frame_outcome out;
    // 200 is no valid slot number, so using it unchanged would show up as a failure to fetch.
    uint8_t slot = 200;
    EXPECT_EQ(s5_exchange_netkadr(S5_DEVICE_METER, &slot, payload.data(), 100, uint8_t(payload.size())), 0);
    EXPECT_TRUE(wait_finished());
    // The status is read only after the worker has finished, and the answer is copied out before
    // the slot is released.
    out.ok = s5_comwork_ok();
    out.link = s5_svaz_state();
    uint8_t answer[255] = {}, length = 0;
    out.got = s5_get_netotvet(slot, answer, sizeof answer, &length, &out.is_answer);
    // The length means something only when an answer was fetched; otherwise the outcome holds an
    // empty answer.
    out.answer.assign(answer, answer + (out.got ? length : 0));
    s5_free_data(slot);
    return out;
}

// Runs any of the request builders that share this signature and trims the buffer to the length
// the builder returns.
Bytes request(int32_t (*build)(uint8_t, uint8_t*, int32_t)) {
    uint8_t r[50] = {};
    const int32_t n = build(0, r, sizeof r);
    return Bytes(r, r + n);
}

// The flags start at their failing values, so a check that sets nothing counts as a bad reply. The
// expected length covers the whole Modbus reply, CRC included.
bool reply_ok(const Bytes& reply, uint8_t expected_length) {
    uint8_t crc_ok = 0, exception = 1, code = 0;
    s5_modbus_otvetcheck(uint16_t(reply.size()), reply.data(), 100, &crc_ok, &exception, &code);
    return crc_ok == 1 && exception == 0 && reply.size() == expected_length;
}

TEST(Netkadr, CarriesModbusRequestsToTheMeter) {
    meter_on_pty meter({}, 12); // 9600 bit/s
    const frame_outcome r = exchange(request(s5_modbus_getarcconfig));
    // A completed exchange ends with ok 1 and link state 10; the failure rows further down use the
    // same numbers.
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.link, 10);
    EXPECT_EQ(r.got, 1);
    EXPECT_EQ(r.is_answer, 1);
    ASSERT_TRUE(reply_ok(r.answer, 37));
    // Function code 3 is echoed from the Modbus register read; an exception reply would have its
    // high bit set.
    EXPECT_EQ(r.answer[1], 3);
    EXPECT_EQ(r.answer[3], 1) << "memory units of the simulated meter";
}

// Walks the order a reconfiguration takes: erase the archives, poll until the erase is done, write
// the descriptors, then read them back. A damaged write at the end shows the refusal.
TEST(Netkadr, ConfigurationWriteSequence) {
    meter_on_pty meter({"--erase-steps", "2"});
    ASSERT_TRUE(reply_ok(exchange(request(s5_modbus_erasearc)).answer, 8));
    std::vector<int> progress;
    // Byte 3 turns to 1 when the erase is done and byte 4 carries the progress. Two steps give 0
    // and 50 before the final state. The bound of ten keeps a stuck erase from looping forever;
    // its extra entries would then fail the comparison.
    for (int poll = 0; poll < 10; ++poll) {
        const frame_outcome s = exchange(request(s5_modbus_geterasestate));
        ASSERT_TRUE(reply_ok(s.answer, 7));
        if (s.answer[3] == 1)
            break;
        ASSERT_EQ(s.answer[3], 0);
        progress.push_back(s.answer[4]);
    }
    EXPECT_EQ(progress, (std::vector<int>{0, 50}));

    // Day archive 24 months at 256, hour archive 30 days at 6400, minute
    // archive 20 hours at 12400 in tons; check bytes filled in below.
    Bytes block{24, 0, 0x00, 0x01, 0, 0, 0, 30, 0, 0x00, 0x19, 0, 0, 0, 20, 0, 0x70, 0x30, 0, 4, 0};
    // Each archive has a group of seven bytes whose last one checks the six before it. The first
    // group sums to 24 + 1 = 25, giving 255 - 25 = 230. Multi-byte numbers are low byte first:
    // 0x70, 0x30 is 0x3070 = 12400.
    for (int g = 0; g < 3; ++g)
        block[g * 7 + 6] = surel::sum255_check_byte(&block[g * 7], 6);
    uint8_t write[50] = {};
    s5_modbus_writedescrs(0, write, sizeof write, block.data(), 30);
    EXPECT_EQ(block[6], 230);
    ASSERT_TRUE(reply_ok(exchange(Bytes(write, write + 30)).answer, 8));

    const frame_outcome config = exchange(request(s5_modbus_getarcconfig));
    ASSERT_TRUE(reply_ok(config.answer, 37));
    // The 21 bytes after the memory units byte are the three groups, so they must equal what was
    // written, check bytes included.
    EXPECT_EQ(Bytes(config.answer.begin() + 4, config.answer.begin() + 25), block);

    // 230 becomes 231, so only the first group is wrong.
    block[6] = uint8_t(block[6] + 1); // a group that fails its check is refused
    s5_modbus_writedescrs(0, write, sizeof write, block.data(), 30);
    const frame_outcome refused = exchange(Bytes(write, write + 30));
    // The refusal is a well-formed Modbus reply: the CRC holds and the exception carries code 3,
    // illegal data value. exception starts at 0 here because this time it must be set.
    uint8_t crc_ok = 0, exception = 0, code = 0;
    s5_modbus_otvetcheck(uint16_t(refused.answer.size()), refused.answer.data(), 100, &crc_ok, &exception, &code);
    EXPECT_EQ(crc_ok, 1);
    EXPECT_EQ(exception, 1);
    EXPECT_EQ(code, 3);
}

// A payload of 0 or 33 bytes still returns 0 and hands out a slot, but the exchange is already
// finished and failed. Link state 0 shows that the line was never tried, and the slot must be
// released like any other.
TEST(Netkadr, PayloadOutsideOneToThirtyTwoStartsNothing) {
    scoped_config_dir config;
    config.map_port(1, "/nonexistent/tty");
    s5_set_port(0, 48);
    const Bytes payload(33, 7);
    for (uint8_t length : {uint8_t(33), uint8_t(0)}) {
        uint8_t slot = 200;
        ASSERT_EQ(s5_exchange_netkadr(S5_DEVICE_METER, &slot, payload.data(), 100, length), 0);
        EXPECT_LE(slot, 100);
        EXPECT_EQ(s5_comwork_finished(), 1);
        EXPECT_EQ(s5_comwork_ok(), 0);
        EXPECT_EQ(s5_svaz_state(), 0);
        uint8_t answer[255], n = 0, is_answer = 9;
        EXPECT_EQ(s5_get_netotvet(slot, answer, 255, &n, &is_answer), 0);
        // The flag is cleared even though no answer is delivered.
        EXPECT_EQ(is_answer, 0);
        s5_free_data(slot);
    }
}

struct failure_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t ok, link, got, is_answer;
};
// Keeps test output to the row's name instead of a dump of the struct's bytes.
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class NetkadrFailure : public ::testing::TestWithParam<failure_case> {};

// Every row sends the same valid request, so the differences in status come from the simulator's
// options alone.
TEST_P(NetkadrFailure, EndsWithItsStatus) {
    const failure_case& c = GetParam();
    meter_on_pty meter(c.sim_args);
    const frame_outcome r = exchange(request(s5_modbus_getarcconfig));
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.link, c.link);
    EXPECT_EQ(r.got, c.got);
    EXPECT_EQ(r.is_answer, c.is_answer);
}

// Link state 2 means nothing came back, 3 that something came back but was wrong, and 10 that the
// exchange was completed. The last row completes with bytes to fetch, yet they are not an answer,
// so only is_answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, NetkadrFailure,
    ::testing::Values(failure_case{"no_reply_to_wake", {"--silent"}, 0, 2, 0, 0},
                      failure_case{"wrong_wake_reply", {"--wake-reply", "99"}, 0, 3, 0, 0},
                      failure_case{"meter_without_flash_still_answers", {"--no-flash"}, 1, 10, 1, 1},
                      failure_case{"reply_check_wrong", {"--frame-bad-check"}, 0, 3, 0, 0},
                      failure_case{"nothing_to_deliver", {"--frame-no-answer"}, 1, 10, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
