// Current-values exchange against the simulated meter and the decoding of
// its slot: both message lengths, the foreign message, every failure row,
// the break, and a length the buffer cannot hold.
#include "archive_gen.h"
#include "gensave_format.h"
#include "meter_on_pty.h"
#include "session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace surel::test;

namespace {

// An archive file holding a generated image whose parameters the test knows.
struct image_file {
    s5sim::image_model model;
    std::string path;
    // The file exists once the constructor is done, so an image_file must be declared before the
    // meter that reads it; it is then also removed after that meter is gone. The process id in the
    // name keeps parallel runs apart.
    image_file() {
        s5sim::gen_options g;
        g.serial = 654321;
        model = s5sim::make_model(g);
        path = (std::filesystem::temp_directory_path() / ("curvals_" + std::to_string(getpid()) + ".ss5")).string();
        surel::gensave::write_archive_file(path, s5sim::render(model), {});
    }
    ~image_file() { std::filesystem::remove(path); }
};

// Records what the library passes to the host handler. The object travels as the user pointer, so
// it must stay alive until the handler is taken off again.
struct message_capture {
    int calls = 0;
    std::string text, caption;
    static int32_t handler(const char* text, const char* caption, int32_t, int32_t, void* user) {
        auto* self = static_cast<message_capture*>(user);
        ++self->calls;
        self->text = text;
        self->caption = caption;
        return S5_ANSWER_OK;
    }
};

// Runs one exchange to its end and returns its success flag; the 0 from the start only means that
// the exchange is under way. The caller frees the slot with s5_free_data, also after a failure.
uint8_t download(uint8_t& slot) {
    EXPECT_EQ(s5_download_curvals(S5_DEVICE_METER, &slot), 0);
    EXPECT_TRUE(wait_finished());
    return s5_comwork_ok();
}

TEST(Curvals, DecodesTheMetersMessageAndSerial) {
    image_file file;
    meter_on_pty meter({"--image-file", file.path});
    uint8_t slot = 200;
    ASSERT_EQ(download(slot), 1);
    EXPECT_EQ(s5_svaz_state(), 10);
    current_values v{};
    uint8_t valid = 0;
    // The return value tells whether the slot can be decoded at all; valid tells whether its
    // message passed the checks.
    ASSERT_EQ(s5statd3_getcurvals(slot, &v, &valid), 1);
    EXPECT_EQ(valid, 1);
    const auto& d = file.model.device;
    EXPECT_EQ(+v.counter1, uint32_t(d.total_volume));
    EXPECT_EQ(+v.counter2, uint32_t(d.operating_time));
    EXPECT_EQ(v.scale, d.volume_scale);
    EXPECT_FLOAT_EQ(+v.tenths, d.tenths_raw / 10.0f);
    EXPECT_EQ(v.medium, d.medium);
    int32_t serial = 0;
    ASSERT_EQ(s5statd3_getserial(slot, &serial, &valid), 1);
    EXPECT_EQ(serial, 654321);
    EXPECT_EQ(valid, 1);
    // The slot keeps its full 100 bytes whatever the message length; byte 0 holds that length, 26
    // for the form with a serial.
    EXPECT_EQ(surel::session::slot_at(slot).data.size(), 100u);
    EXPECT_EQ(surel::session::slot_at(slot).data[0], 26);

    uint8_t image_slot = 200; // decoders refuse slots of another kind
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &image_slot), 0);
    ASSERT_TRUE(wait_finished());
    EXPECT_EQ(s5statd3_getcurvals(image_slot, &v, &valid), 0);
    EXPECT_EQ(s5statd3_getserial(image_slot, &serial, &valid), 0);
    EXPECT_EQ(s5statd3_getcurvals(101, &v, &valid), 0);
    s5_free_data(image_slot);
    s5_free_data(slot);
}

TEST(Curvals, ShortMessageHasNoSerial) {
    meter_on_pty meter({"--short-curvals"});
    uint8_t slot = 200;
    ASSERT_EQ(download(slot), 1);
    EXPECT_EQ(surel::session::slot_at(slot).data[0], 22);
    int32_t serial = 0;
    uint8_t valid = 0;
    ASSERT_EQ(s5statd3_getserial(slot, &serial, &valid), 1);
    // A serial the message does not carry is no error: the number is -1 while valid is still 1.
    EXPECT_EQ(serial, -1);
    EXPECT_EQ(valid, 1);
    s5_free_data(slot);
}

TEST(Curvals, ForeignMessageGoesToTheHostHandler) {
    meter_on_pty meter({"--curvals-marker", "36"});
    message_capture capture;
    s5_set_message_handler(&message_capture::handler, &capture);
    uint8_t slot = 200;
    ASSERT_EQ(download(slot), 1);
    current_values v{};
    // Starts at 1 so that the 0 expected below must come from the decoder.
    uint8_t valid = 1;
    EXPECT_EQ(s5statd3_getcurvals(slot, &v, &valid), 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(capture.calls, 1);
    EXPECT_EQ(capture.text, "1");
    // The caption carries the foreign marker, 36 in place of the expected 35.
    EXPECT_EQ(capture.caption, "36");
    int32_t serial = 0;
    EXPECT_EQ(s5statd3_getserial(slot, &serial, &valid), 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(capture.calls, 1) << "the serial read shows no message";
    // The capture is a local object, so the handler must not keep pointing to it after the test.
    s5_set_message_handler(nullptr, nullptr);
    s5_free_data(slot);
}

struct failure_case {
    const char* name;
    std::vector<std::string> sim_args;
    uint8_t link;
};
void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class CurvalsFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(CurvalsFailure, EndsWithItsStatus) {
    const failure_case& c = GetParam();
    meter_on_pty meter(c.sim_args);
    uint8_t slot = 200;
    EXPECT_EQ(download(slot), 0);
    EXPECT_EQ(s5_svaz_state(), c.link);
    s5_free_data(slot);
}

// Link state 2 stands for a silent line, 3 for an unexpected reply byte and 9 for a length that
// does not fit.
INSTANTIATE_TEST_SUITE_P(
    Rows, CurvalsFailure,
    ::testing::Values(failure_case{"no_reply", {"--silent"}, 2},
                      failure_case{"wrong_reply", {"--curvals-reply", "198"}, 3},
                      // A length the 100-byte buffer cannot hold ends the exchange before anything is overrun.
                      failure_case{"length_above_buffer", {"--curvals-length", "150"}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Curvals, BreakStopsTheExchange) {
    meter_on_pty meter({"--pace"});
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_curvals(S5_DEVICE_METER, &slot), 0);
    s5_break_obmen();
    // State 8 marks the break in progress and has to last at least 2.9 s before the exchange ends;
    // the 6 s limit below leaves room for that pause.
    ASSERT_TRUE(wait_until([] { return s5_svaz_state() == 8; }, 3000));
    const auto broke = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_finished(6000));
    EXPECT_GE(std::chrono::steady_clock::now() - broke, std::chrono::milliseconds(2900));
    EXPECT_EQ(s5_comwork_ok(), 0);
    // After a break the link state returns to 0, unlike in the failure rows, so the missing result
    // shows in s5_comwork_ok.
    EXPECT_EQ(s5_svaz_state(), 0);
    s5_free_data(slot);
}

} // namespace
