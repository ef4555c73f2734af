// The simulated meter's own rules, seen from the line: it takes only valid
// speed codes, and with pacing a block costs its line time at the new speed.
#include "com.h"
#include "meter_on_pty.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace surel;
using surel::test::meter_on_pty;

namespace {

// Wakes the meter and sends a speed code and the download command at 2400 bit/s.
void wake_and_command(uint8_t speed_code) {
    com::open_link_port(2400, 2.0f);
    ASSERT_TRUE(com::write_byte(18));
    uint8_t reply = 0;
    ASSERT_TRUE(com::read_byte(reply));
    ASSERT_EQ(reply, 198);
    ASSERT_TRUE(com::write_byte(speed_code));
    ASSERT_TRUE(com::write_byte(113));
}

} // namespace

TEST(SimMeter, IgnoresAnInvalidSpeedCode) {
    meter_on_pty meter;
    wake_and_command(99);
    uint8_t b = 0;
    EXPECT_FALSE(com::read_byte(b)) << "no block may follow a speed code the meter does not know";
    com::close_port();
}

TEST(SimMeter, PacedBlockTakesItsLineTimeAtTheNewSpeed) {
    meter_on_pty meter({"--pace"});
    wake_and_command(14); // 9600 bit/s: 36 bytes take 37.5 ms
    uint8_t block[36];
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(com::read_block(block, 36));
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    com::close_port();
    EXPECT_EQ(block[0], 71);
    EXPECT_GE(ms, 36.0);
    EXPECT_LE(ms, 250.0);
}
