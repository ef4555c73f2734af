#include "com.h"
#include "commut.h"
#include "config_dir.h"
#include "sim_process.h"
#include "status.h"
#include "surelcom.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using surel::test::scoped_config_dir;
using surel::test::sim_process;
using surel::test::wait_until;
using clock_type = std::chrono::steady_clock;

std::string text(const uint8_t* buffer) { return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]); }

// Paths found so far, in the order of the result table.
std::vector<std::string> found_paths() {
    static commut_entry results[201];
    s5commut_scanres(results, 200);
    std::vector<std::string> paths;
    for (const auto& r : results) {
        if (text(r.path).empty())
            break;
        EXPECT_EQ(text(r.name), text(r.path));
        paths.push_back(text(r.path));
    }
    return paths;
}

bool finished() { return s5_comwork_finished() == 1; }

class CommutScan : public ::testing::Test {
protected:
    void SetUp() override { s5commut_scantimeout(0.1f); }
    void TearDown() override {
        surel::commut::stop_scan();
        s5commut_scantimeout(0.4f);
    }
    scoped_config_dir dir_;
};

TEST_F(CommutScan, MeterAtThePortIsFoundWithTheEmptyPath) {
    sim_process sim; // a meter on a direct line
    dir_.map_port(3, sim.pty_path());
    s5_set_port(0, 12);
    s5commut_scan(2);
    EXPECT_EQ(s5_comwork_finished(), 0);
    EXPECT_EQ(surel::com::speed_index(), 2); // selected as 2400 bit/s
    ASSERT_TRUE(wait_until(finished, 10000));

    EXPECT_EQ(surel::commut::scan_result_count(), 1);
    commut_entry results[2];
    s5commut_scanres(results, 1);
    EXPECT_EQ(text(results[0].path), "");
    EXPECT_EQ(text(results[0].name), "");
}

TEST_F(CommutScan, CascadeIsWalkedDepthFirstAndBreakStopsTheDescent) {
    // Behind 1/1/1 an empty commutator: wherever the break meets the walk after
    // the third meter, nothing more is found and the walk ends within a probe.
    sim_process sim({"--mode", "commut", "--commut-meters", "0,1/0,1/1/0,2", "--commut-nodes", "1/1/1"});
    dir_.map_port(1, sim.pty_path());
    s5_break_obmen(); // a stale break is cleared by the start
    s5commut_scan(0);
    // Each meter costs the silent wait of the commutator probe it does not answer.
    ASSERT_TRUE(wait_until([] { return surel::commut::scan_result_count() >= 3 || finished(); }, 20000));
    s5_break_obmen();
    const auto broke = clock_type::now();
    ASSERT_TRUE(wait_until(finished, 5000));
    EXPECT_LT(clock_type::now() - broke, std::chrono::milliseconds(1000));
    EXPECT_EQ(found_paths(), (std::vector<std::string>{"0", "1\\0", "1\\1\\0"}));
    EXPECT_EQ(surel::commut::scan_result_count(), 3);
}

TEST_F(CommutScan, ReleasingTheLibraryStopsARunningScanAtOnce) {
    sim_process sim({"--mode", "commut", "--commut-meters", "5"});
    dir_.map_port(1, sim.pty_path());
    s5commut_scan(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // now waiting on a silent channel
    const auto start = clock_type::now();
    surel::commut::stop_scan();
    EXPECT_LT(clock_type::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(finished());
    EXPECT_FALSE(surel::com::port_is_open());
}

} // namespace
