// Serial layer over a real pseudo-terminal: port selection and mapping, the
// read time-outs, exclusive access and the line trace.
#include "com.h"
#include "meter_on_pty.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

using namespace surel;
using surel::test::meter_on_pty;
using surel::test::scoped_config_dir;

namespace {

int64_t ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

TEST(ComSelection, PortAndSpeedKeys) {
    s5_set_port(3, 12);
    EXPECT_EQ(com::port_name(), "COM4");
    EXPECT_EQ(com::current_speed_bits(), 9600u);
    s5_set_port(3, 7); // not a key: the speed stays
    EXPECT_EQ(com::current_speed_bits(), 9600u);
    s5_set_port(6, 2);
    EXPECT_EQ(com::port_name(), "COM1");
    EXPECT_EQ(com::current_speed_bits(), 57600u);
    s5_set_port(255, 192);
    EXPECT_EQ(com::port_name(), "COM1");
    EXPECT_EQ(com::current_speed_bits(), 600u);
}

TEST(ComSelection, TimeoutRounding) {
    EXPECT_EQ(com::link_timeout_ms(2.0f), 2000);
    EXPECT_EQ(com::link_timeout_ms(0.4f), 400);
    EXPECT_EQ(com::link_timeout_ms(0.0015f), 2);
    EXPECT_EQ(com::link_timeout_ms(-1.0f), 0);
}

TEST(ComSelection, PortNamesMapThroughTheIniFile) {
    scoped_config_dir config;
    EXPECT_EQ(com::device_path("COM1"), "/dev/ttyS0");
    EXPECT_EQ(com::device_path("COM6"), "/dev/ttyS5");
    config.add_ini_line("COM2 = /dev/ttyUSB0");
    config.add_ini_line("COM2=/dev/second");
    EXPECT_EQ(com::device_path("COM2"), "/dev/ttyUSB0"); // the first line wins
    EXPECT_EQ(com::device_path("COM3"), "/dev/ttyS2");
}

// Silent-line and gap time-outs: {factor, bytes asked, wake first, expected ms}.
struct timing_case {
    float factor;
    int n;
    bool wake_first; // 18 goes out so the meter sends exactly one byte (198) then nothing
    int expected_ms;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const timing_case& c, std::ostream* os) {
    *os << "factor " << c.factor << ", " << c.n << " byte(s)" << (c.wake_first ? " after one byte" : " silent");
}

class ComTiming : public ::testing::TestWithParam<timing_case> {};

TEST_P(ComTiming, ReadGivesUpOnTime) {
    const timing_case c = GetParam();
    meter_on_pty meter(c.wake_first ? std::vector<std::string>{} : std::vector<std::string>{"--silent"});
    com::open_link_port(2400, c.factor);
    ASSERT_TRUE(com::write_byte(c.wake_first ? 18 : 0));
    uint8_t buf[64] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(com::read_block(buf, c.n));
    if (c.wake_first) {
        EXPECT_EQ(buf[0], 198); // arrived at once; the rest of the time is the gap after it
    }
    const int64_t took = ms_since(start);
    com::close_port();
    EXPECT_GE(took, c.expected_ms - 5);
    EXPECT_LE(took, c.expected_ms + 400); // room for a loaded machine
    std::printf("factor %.1f, %d byte(s)%s: gave up after %lld ms (expected %d)\n", double(c.factor), c.n,
                c.wake_first ? " after one byte" : " on a silent line", static_cast<long long>(took),
                c.expected_ms);
}

INSTANTIATE_TEST_SUITE_P(SilentAndGap, ComTiming,
                         ::testing::Values(timing_case{2.0f, 1, false, 2000}, // total: 100 + 1900
                                           timing_case{0.4f, 1, false, 2000}, // gap counts only after a byte
                                           timing_case{2.0f, 4, false, 2300}, // total: 4 x 100 + 1900
                                           timing_case{0.4f, 4, true, 400},   // gap after the first byte
                                           timing_case{2.0f, 4, true, 2000}),
                         [](const ::testing::TestParamInfo<timing_case>& i) {
                             const timing_case& c = i.param;
                             return "factor" + std::to_string(int(c.factor * 10)) + "_bytes" + std::to_string(c.n) +
                                    (c.wake_first ? "_gap" : "_silent");
                         });

TEST(ComRead, ReadUptoOnASilentLineReturnsZeroBytes) {
    meter_on_pty meter({"--silent"});
    s5_timeout(0.2f);
    com::open_link_port(2400, com::timeout_factor());
    uint8_t buf[8];
    uint8_t n = 8;
    EXPECT_TRUE(com::read_upto(buf, n));
    EXPECT_EQ(n, 0);
    com::close_port();
}

TEST(ComOpen, MissingDeviceAndBusyPortFailTheFirstWrite) {
    scoped_config_dir config;
    config.map_port(1, config.path() + "/no-such-device");
    s5_set_port(0, 48);
    com::open_link_port(2400, 2.0f);
    EXPECT_FALSE(com::write_byte(18));
    com::close_port();

    meter_on_pty meter;
    const int other = ::open(meter.sim.pty_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    com::open_link_port(2400, 2.0f);
    EXPECT_FALSE(com::write_byte(18)) << "a port held by another user must not open";
    com::close_port();
    ::close(other);
    com::open_link_port(2400, 2.0f);
    EXPECT_TRUE(com::write_byte(18)) << "the port opens again once released";
    com::close_port();
}

TEST(ComTrace, IniSettingRecordsEveryByteAndPortEvent) {
    meter_on_pty meter;
    const std::string trace = meter.config.path() + "/line.log";
    meter.config.add_ini_line("trace=" + trace);
    uint8_t ok = 0;
    EXPECT_EQ(s5_get_type(&ok), 5);
    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // open, wake, reply, type query, type byte, acknowledgement, close - in order.
    size_t at = 0;
    for (const char* expected : {"-- open COM1", "at 2400", ">> 12", "<< C6", ">> 00", "<< 47", ">> 48", "-- close"}) {
        const size_t found = log.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " missing from:\n" << log;
        at = found;
    }
}
