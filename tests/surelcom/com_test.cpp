// Serial layer over a real pseudo-terminal: port selection and mapping, the
// read time-outs, exclusive access and the line trace.
#include "com.h"
#include "meter_on_pty.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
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

// What a port may be mapped to: only a terminal opens. Each other target is
// refused before a byte is written, stays byte-identical, and the download
// ends as on a missing port with the reason kept for s5_port_state.
struct port_target_case {
    const char* name;
    std::string (*make)(const std::string& dir); // returns the path to map
    uint8_t expected_state;
};

std::string file_with(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const port_target_case kPortTargets[] = {
    {"ArchiveFile", [](const std::string& d) { return file_with(d + "/v.ss5", std::string(36, '\x2c')); },
     S5_PORT_NOT_SERIAL},
    {"EmptyFile", [](const std::string& d) { return file_with(d + "/empty", ""); }, S5_PORT_NOT_SERIAL},
    {"DevNull", [](const std::string&) { return std::string("/dev/null"); }, S5_PORT_NOT_SERIAL},
    {"DevUrandom", [](const std::string&) { return std::string("/dev/urandom"); }, S5_PORT_NOT_SERIAL},
    {"Fifo",
     [](const std::string& d) {
         const std::string p = d + "/fifo";
         ::mkfifo(p.c_str(), 0600);
         return p;
     },
     S5_PORT_NOT_SERIAL},
    {"Directory", [](const std::string& d) { return d; }, S5_PORT_NOT_SERIAL},
    {"Missing", [](const std::string& d) { return d + "/no-such-device"; }, S5_PORT_NOT_FOUND},
};

class ComPortTargets : public ::testing::TestWithParam<port_target_case> {};

TEST_P(ComPortTargets, RefusedBeforeAByteIsWritten) {
    scoped_config_dir config;
    const std::string target = GetParam().make(config.path());
    struct stat before {};
    const bool regular = ::stat(target.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    const std::string old = regular ? read_all(target) : std::string();
    config.map_port(1, target);
    s5_set_port(0, 48);
    s5_timeout(0.2f);
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), S5_START_OK);
    ASSERT_TRUE(surel::test::wait_finished(5000));
    EXPECT_EQ(s5_comwork_ok(), 0);
    EXPECT_EQ(s5_svaz_state(), S5_LINK_CONNECTION_ERROR);
    uint8_t device[256] = {};
    EXPECT_EQ(s5_port_state(device, 255), GetParam().expected_state);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(device + 1), device[0]), target);
    s5_free_data(slot);
    if (regular) {
        EXPECT_EQ(read_all(target), old) << "the file must stay byte-identical";
        struct stat after {};
        ASSERT_EQ(::stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    s5_timeout(2.0f);
}

INSTANTIATE_TEST_SUITE_P(NotATerminal, ComPortTargets, ::testing::ValuesIn(kPortTargets),
                         [](const ::testing::TestParamInfo<port_target_case>& i) { return std::string(i.param.name); });

TEST(ComOpen, BusyPortIsReportedAsBusy) {

    meter_on_pty meter;
    const int other = ::open(meter.sim.pty_path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    com::open_link_port(2400, 2.0f);
    EXPECT_FALSE(com::write_byte(18)) << "a port held by another user must not open";
    EXPECT_EQ(s5_port_state(nullptr, 0), S5_PORT_BUSY);
    com::close_port();
    ::close(other);
    com::open_link_port(2400, 2.0f);
    EXPECT_TRUE(com::write_byte(18)) << "the port opens again once released";
    EXPECT_EQ(s5_port_state(nullptr, 0), S5_PORT_OPENED);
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

// A trace named as a pipe or a device is never opened for writing (a pipe
// without a reader would block the exchange); the loss shows in s5_trace_complete.
TEST(ComTrace, OnlyARegularFileTakesTheTrace) {
    meter_on_pty meter;
    const std::string fifo = meter.config.path() + "/trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {fifo, std::string("/dev/null"), meter.config.path()}) {
        s5_set_trace_file(target.c_str());
        const auto start = std::chrono::steady_clock::now();
        uint8_t ok = 0;
        EXPECT_EQ(s5_get_type(&ok), 5) << target;
        EXPECT_LT(ms_since(start), 2000) << target;
        EXPECT_EQ(s5_trace_complete(), 0) << target;
    }
    const std::string file = meter.config.path() + "/line.log";
    s5_set_trace_file(file.c_str());
    uint8_t ok = 0;
    EXPECT_EQ(s5_get_type(&ok), 5);
    EXPECT_EQ(s5_trace_complete(), 1);
    EXPECT_NE(read_all(file).find("-- close"), std::string::npos);
    s5_set_trace_file(nullptr);
}
