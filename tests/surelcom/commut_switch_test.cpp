/*
 * Checks the way from a path text to a switched line. Paths are first parsed on their own; then
 * the fixture starts a simulated commutator tree, maps a port to it and collects the messages
 * shown. A path has to be stored with set_path before s5commut_commutate can act on it, and waking
 * the meter afterwards shows that the line really leads there.
 */
#include "com.h"
#include "commut.h"
#include "config_dir.h"
#include "message_capture.h"
#include "sim_process.h"
#include "status.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

using surel::commut::parse_path;
using surel::commut::path_error;
using surel::test::scoped_config_dir;
using surel::test::sim_process;
using clock_type = std::chrono::steady_clock;

// The longest path used here, 92 channels, takes 1 + 91 x 2 = 183 characters, so its length still
// fits the single length byte.
void set_path(const std::string& path) {
    uint8_t buffer[256];
    buffer[0] = static_cast<uint8_t>(path.size());
    std::memcpy(buffer + 1, path.data(), path.size());
    s5commut_setcommutation(buffer);
}

// Wakes whatever meter the switched line reaches, as every meter exchange starts.
bool meter_answers() {
    surel::com::open_link_port(2400, 0.4f);
    uint8_t reply = 0;
    const bool ok = surel::com::write_byte(18) && surel::com::read_byte(reply) && reply == 198;
    surel::com::close_port();
    return ok;
}

std::string repeat_path(int channels) {
    std::string path = "0";
    for (int i = 1; i < channels; ++i)
        path += "\\0";
    return path;
}

TEST(CommutPath, ParsesChannelsAndNamesTheFirstFault) {
    EXPECT_EQ(std::get<std::vector<int>>(parse_path("")), std::vector<int>{});
    EXPECT_EQ(std::get<std::vector<int>>(parse_path("3\\5")), (std::vector<int>{3, 5}));
    EXPECT_EQ(std::get<std::vector<int>>(parse_path("0/7\\2")), (std::vector<int>{0, 7, 2}));
    EXPECT_EQ(std::get<std::vector<int>>(parse_path(repeat_path(91))).size(), 91u);

    // Code 113 marks a malformed path and names no part; 114 names the channel outside 0 to 7. The
    // first fault from the left counts, so 8/x reports the 8, not the x.
    const struct {
        const char* path;
        int code;
        const char* part;
    } faults[] = {
        {"3/x", 113, ""}, {"3//5", 113, ""}, {"3/", 113, ""},  {"\\3", 113, ""},     {" 3", 113, ""},
        {"9", 114, "9"},  {"-1", 114, "-1"}, {"8/x", 114, "8"}, {"99999999999", 114, "99999999999"},
    };
    for (const auto& f : faults) {
        const auto parsed = parse_path(f.path);
        const auto* error = std::get_if<path_error>(&parsed);
        ASSERT_NE(error, nullptr) << f.path;
        EXPECT_EQ(error->message_code, f.code) << f.path;
        EXPECT_EQ(error->part, f.part) << f.path;
    }
    // Ninety-one channels parse and ninety-two give 115, which pins the limit from both sides.
    const auto too_long = parse_path(repeat_path(92));
    ASSERT_TRUE(std::holds_alternative<path_error>(too_long));
    EXPECT_EQ(std::get<path_error>(too_long).message_code, 115);
}

// Refused values are dropped, not clamped: after 1.5 and 0.05 the earlier 0.1 still stands.
TEST(CommutPath, ScanTimeoutAcceptsOnlyTenthsToNineTenths) {
    s5commut_scantimeout(0.1f);
    EXPECT_FLOAT_EQ(surel::commut::scan_timeout(), 0.1f);
    s5commut_scantimeout(1.5f);
    EXPECT_FLOAT_EQ(surel::commut::scan_timeout(), 0.1f);
    s5commut_scantimeout(0.05f);
    EXPECT_FLOAT_EQ(surel::commut::scan_timeout(), 0.1f);
    s5commut_scantimeout(0.4f);
    EXPECT_FLOAT_EQ(surel::commut::scan_timeout(), 0.4f);
}

// A commutator tree on a port of its own, and the messages the library shows.
class CommutSwitch : public ::testing::Test {
protected:
    // map_port counts ports from 1 and s5_set_port from 0, so port 2 is mapped as 2 but selected
    // as 1.
    void start(const std::string& meters, int port = 1) {
        sim_ = std::make_unique<sim_process>(std::vector<std::string>{"--mode", "commut", "--commut-meters", meters});
        dir_.map_port(port, sim_->pty_path());
        s5_set_port(static_cast<uint8_t>(port - 1), 12);
    }

    // Declared first, so the configuration directory is destroyed last and outlives the simulator
    // using it.
    scoped_config_dir dir_;
    std::unique_ptr<sim_process> sim_;
    surel::test::message_capture messages_;
};

TEST_F(CommutSwitch, StoredPathIsSwitchedChannelByChannel) {
    start("0,3/5,3/1/2", 2);

    set_path("3/5");
    const auto began = clock_type::now();
    EXPECT_EQ(s5commut_commutate(), 1);
    EXPECT_GE(clock_type::now() - began, std::chrono::milliseconds(1000)); // relays settle 0.5 s a channel
    EXPECT_TRUE(meter_answers());
}

TEST_F(CommutSwitch, PathErrorsAreShownInTheLanguageAndSwitchNothing) {
    start("3/5");

    const struct {
        std::string path;
        uint8_t language;
        std::string text;
    } cases[] = {
        {"3/x", 0, "Неверно задан путь к прибору"},
        {"9", 0, "Недопустимый номер канала: 9"},
        {repeat_path(92), 0, "Слишком длинный путь к прибору"},
        {"3/x", 1, "Incorrect path of device"},
        {"3\\12", 1, "Illegal chanel number12"},
        {repeat_path(92), 1, "Too long path of device"},
    };
    for (const auto& c : cases) {
        surel::status().language.store(c.language);
        set_path(c.path);
        EXPECT_EQ(s5commut_commutate(), 0) << c.path;
    }
    // The language is shared state that outlives the loop, so it goes back to 0.
    surel::status().language.store(0);
    const auto shown = messages_.messages();
    // Each failed call must show exactly one message; a different count would also make the
    // indexing below wrong.
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, cases[i].text);
        EXPECT_EQ(shown[i].caption, "Error");
        EXPECT_EQ(shown[i].kind, S5_MSG_ERROR);
    }

    // Had any of them switched channel 3 first, this path would lead elsewhere.
    set_path("3\\5");
    EXPECT_EQ(s5commut_commutate(), 1);
    EXPECT_TRUE(meter_answers());
    EXPECT_EQ(messages_.messages().size(), std::size(cases));
}

TEST_F(CommutSwitch, SilentChannelFailsWithoutMessageAndEmptyPathSucceeds) {
    start("3/5");

    // With no channel to switch, an empty path counts as reached.
    set_path("");
    EXPECT_EQ(s5commut_commutate(), 1);
    set_path("4/1"); // nothing answers behind channel 4
    EXPECT_EQ(s5commut_commutate(), 0);
    // Unlike a malformed path, a silent channel is reported by the return value alone, and the
    // port is closed again.
    EXPECT_TRUE(messages_.messages().empty());
    EXPECT_FALSE(surel::com::port_is_open());
}

} // namespace
