/*
 * Sends AT commands through the modem exports to a simulated modem on a pseudo-terminal and checks
 * the raw answers. Commands and answers cross the interface as length-prefixed byte strings, which
 * send() packs and unpacks. The fixture starts the simulator, maps a port to its terminal and
 * opens it, in that order, since opening needs the mapping. The tests cover ordinary answers, the
 * length limit, a silent modem and a closed port.
 */
#include "com.h"
#include "config_dir.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

using surel::test::scoped_config_dir;
using surel::test::sim_process;
using clock_type = std::chrono::steady_clock;

// ok starts at 2, a value no test expects, so a call that never sets it fails the comparison.
struct reply {
    uint8_t ok = 2;
    std::string answer;
};

// Sends one command; the answer buffer starts filled with a marker so that an
// untouched answer shows.
reply send(const std::string& command, int32_t answer_size = 201) {
    // Byte 0 holds the length and the text follows without a terminator: "AT" becomes 2, 'A', 'T'.
    uint8_t buffer[256];
    buffer[0] = static_cast<uint8_t>(command.size());
    std::memcpy(buffer + 1, command.data(), command.size());
    uint8_t answer[256];
    std::memset(answer, 0, sizeof answer);
    // 7 is the length of the marker text, so an untouched buffer reads back as "marker!" and
    // cannot be mistaken for an empty answer.
    answer[0] = 7;
    std::memcpy(answer + 1, "marker!", 7);
    reply r;
    s5_modem_send_atcommand(buffer, answer, answer_size, &r.ok);
    r.answer.assign(reinterpret_cast<const char*>(answer + 1), answer[0]);
    return r;
}

class Modem : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--mode", "modem"};
        args.insert(args.end(), extra.begin(), extra.end());
        sim_ = std::make_unique<sim_process>(args);
        // The map counts ports from 1 and s5_set_port from 0, so index 3 selects the port mapped
        // here as 4.
        dir_.map_port(4, sim_->pty_path());
        s5_set_port(3, 12);
        s5_modem_openport();
    }
    // Runs before the members are destroyed, so the port is closed while the simulator still holds
    // the other end. It also runs after tests that never opened the port.
    void TearDown() override { s5_modem_closeport(); }

    scoped_config_dir dir_;
    std::unique_ptr<sim_process> sim_;
};

TEST_F(Modem, AnswerHoldsEchoAndResultCodeUnaltered) {
    start();
    EXPECT_TRUE(surel::com::port_is_open());
    const reply ok = send("AT");
    EXPECT_EQ(ok.ok, 1);
    EXPECT_EQ(ok.answer, "AT\r\r\nOK\r\n");
    const reply error = send("AT+NONSENSE");
    EXPECT_EQ(error.ok, 1);
    EXPECT_EQ(error.answer, "AT+NONSENSE\r\r\nERROR\r\n");
    // The size includes the length byte: 5 leaves room for four characters.
    const reply cut = send("AT", 5); // a caller that says its buffer is smaller gets what fits
    EXPECT_EQ(cut.answer, "AT\r\r");
}

TEST_F(Modem, CommandOfEightyCharactersIsSentAndEightyOneRefused) {
    start();
    // 2 + 78 characters make exactly 80, the longest command accepted.
    const std::string eighty = "AT" + std::string(78, 'Z');
    const reply sent = send(eighty);
    EXPECT_EQ(sent.ok, 1);
    EXPECT_EQ(sent.answer, eighty + "\r\r\nOK\r\n");

    const reply refused = send(eighty + "Z");
    EXPECT_EQ(refused.ok, 0);
    EXPECT_EQ(refused.answer, "marker!");
    EXPECT_TRUE(surel::com::port_is_open());
    // Nothing of the refused command reached the modem: no echo comes first.
    EXPECT_EQ(send("AT").answer, "AT\r\r\nOK\r\n");
}

// Silence counts as a completed command, so ok is 1 and the marker is replaced by an empty string.
// The lower bound is 100 ms under the three seconds to allow for timer tolerance.
TEST_F(Modem, SilenceIsAnEmptyAnswerAfterThreeSeconds) {
    start({"--silent"});
    const auto begin = clock_type::now();
    const reply r = send("ATZ");
    const auto took = clock_type::now() - begin;
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.answer, "");
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(4000));
}

// No simulator is started here. The failure must show in ok and leave the answer untouched, unlike
// silence, which empties it.
TEST_F(Modem, CommandWithoutOpenPortFails) {
    s5_modem_closeport();
    const reply r = send("AT");
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(r.answer, "marker!");
}

} // namespace
