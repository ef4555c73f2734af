// Frame exchange request frames and reading answers out of reply frames.
#include "netkadr_frame.h"
#include "sum255.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace surel::netkadr;

// A frame is the marker 34, the payload length, a zero, the payload and one check byte, so 8
// payload bytes give 3 + 8 + 1 = 12.
TEST(NetkadrFrame, RequestFrameCarriesPayloadAndCheck) {
    const Bytes payload{5, 3, 10, 1, 0, 0, 22, 86};
    // One byte more than the longest frame; it must stay zero, which shows that the builder writes
    // no further than the length it returns.
    uint8_t out[kMaxRequestFrame + 1] = {};
    ASSERT_EQ(build_request_frame(payload.data(), 8, out), 12);
    EXPECT_EQ(Bytes(out, out + 11), (Bytes{34, 8, 0, 5, 3, 10, 1, 0, 0, 22, 86}));
    // The sum is 169, so the check byte is 255 - 169 = 86.
    EXPECT_EQ(out[11], 255 - (34 + 8 + 5 + 3 + 10 + 1 + 22 + 86) % 256);
    EXPECT_EQ(out[12], 0);

    // The longest payload, filled with 255s, drives the sum far past one byte, so the check only
    // holds if it wraps modulo 256.
    Bytes longest(32, 0xFF);
    EXPECT_EQ(build_request_frame(longest.data(), 32, out), 36);
    EXPECT_TRUE(surel::sum255_ok(out, 36));
    EXPECT_FALSE(payload_fits(0));
    EXPECT_TRUE(payload_fits(32));
    EXPECT_FALSE(payload_fits(33));
}

// The first byte decides the outcome: 34 is an answer, 51 is a reply without one whose bytes are
// still handed over, and 255 counts as nothing present.
TEST(NetkadrFrame, ReadsAnswersAndRefusesUnknownMarkers) {
    struct Case {
        const char* name;
        Bytes frame;
        bool present, is_answer;
        Bytes answer;
    };
    // In the last case the length byte claims 200, but six stored bytes less the three leading
    // ones leave three, so the result is cut to those.
    const Case cases[] = {
        {"answer", {34, 5, 0, 1, 2, 3, 4, 5, 0}, true, true, {1, 2, 3, 4, 5}},
        {"no answer, bytes copied anyway", {51, 2, 7, 9, 8, 0}, true, false, {9, 8}},
        {"damaged reply kept as 255s", Bytes(9, 255), false, false, {}},
        {"length beyond the stored bytes", {34, 200, 0, 1, 2, 0}, true, true, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        const Answer a = read_answer(c.frame.data(), c.frame.size());
        EXPECT_EQ(a.present, c.present) << c.name;
        EXPECT_EQ(a.is_answer, c.is_answer) << c.name;
        if (a.present) {
            EXPECT_EQ(Bytes(a.bytes, a.bytes + a.length), c.answer) << c.name;
        }
    }
}

} // namespace
