// The direct line's short exchanges: the frame exchange (command 34 after the
// speed switch), which carries a Modbus request that the meter answers as it
// would on the network, and the current-values exchange (first byte 17).
#include "image_source.h"
#include "line.h"
#include "meter_protocol.h"
#include "network.h"
#include "sum255.h"

#include <memory>

namespace s5sim {
namespace {

const option_registrar frame_options({
    {"frame-no-answer", "", "frame exchange: reply that there is no answer to deliver (51)", ""},
    {"frame-bad-check", "", "frame exchange: reply frames carry a wrong check byte", ""},
    {"curvals-reply", "N", "byte answered to the current-values request 17", "232"},
    {"curvals-marker", "N", "byte 1 of the current-values message (35 for this meter)", "35"},
    {"curvals-length", "N", "length announced in byte 0 of the current-values message", ""},
});

constexpr uint8_t kFrameStart = 34, kFrameNoAnswer = 51;
constexpr uint8_t kCurvalsReady = 232;

// The frame is marker, answer length, 0, the answer and a check byte over all of these; a 5-byte
// answer makes 9 bytes.
void send_frame(meter_context& ctx, uint8_t marker, const std::vector<uint8_t>& answer) {
    std::vector<uint8_t> frame{marker, static_cast<uint8_t>(answer.size()), 0};
    frame.insert(frame.end(), answer.begin(), answer.end());
    frame.push_back(surel::sum255_check_byte(frame.data(), frame.size()));
    // Altered after the check byte is computed, so the rest of the frame stays as it should be.
    if (ctx.opts.flag("frame-bad-check"))
        frame.back() ^= 0x21;
    ctx.line.write(frame);
}

// A header or frame that stops short gets no reply at all, while a complete frame with a wrong
// check byte gets an empty frame marked 51.
void serve_frame(meter_context& ctx) {
    uint8_t head[2];
    if (!ctx.line.read_bytes(head, 2, kReplyWaitMs))
        return ctx.log("frame exchange: header incomplete");
    // The start byte was consumed before this handler ran; it is put back because the check byte
    // covers it too.
    std::vector<uint8_t> frame{kFrameStart, head[0], head[1]};
    // Three header bytes, head[0] data bytes and the check byte: a length of 8 gives 12 bytes in
    // all.
    frame.resize(3 + head[0] + 1);
    if (!ctx.line.read_bytes(frame.data() + 3, head[0] + 1, kReplyWaitMs))
        return ctx.log("frame exchange: frame incomplete");
    if (!surel::sum255_ok(frame.data(), frame.size())) {
        ctx.log("frame exchange: bad check byte");
        return send_frame(ctx, kFrameNoAnswer, {});
    }
    // Tested only after the request has been read in full and its check byte verified, so a
    // damaged frame is still logged as such.
    if (ctx.opts.flag("frame-no-answer"))
        return send_frame(ctx, kFrameNoAnswer, {});
    const std::span<const uint8_t> request(frame.data() + 3, head[0]);
    const auto reply = direct_meter(ctx.opts).answer(request, true);
    ctx.log(reply ? "frame exchange answered" : "frame exchange: no Modbus answer");
    // Without a Modbus answer this sends marker 51 with length 0, four bytes in all.
    send_frame(ctx, reply ? kFrameStart : kFrameNoAnswer, reply.value_or(std::vector<uint8_t>{}));
}

void serve_current_values(meter_context& ctx) {
    const options& o = ctx.opts;
    const auto ready = static_cast<uint8_t>(o.get_int("curvals-reply", kCurvalsReady));
    ctx.line.write_byte(ready);
    // The exchange goes on only after 232; a different curvals-reply value is sent and ends it
    // here.
    if (ready != kCurvalsReady)
        return;
    uint8_t parameter = 0;
    if (!ctx.line.read_byte(parameter, kReplyWaitMs) || parameter != kCurvalsReady)
        return ctx.log("current values: no parameter byte");
    std::vector<uint8_t> message = direct_meter(o).current_values_message();
    message[1] = static_cast<uint8_t>(o.get_int("curvals-marker", 35));
    // Changes only the announced length; the number of bytes sent below stays the same.
    if (o.has("curvals-length"))
        message[0] = static_cast<uint8_t>(o.get_int("curvals-length", 0));
    // Computed after the overrides above, so a changed marker or length still travels under a
    // matching check byte. It covers bytes 0 to 20 and is stored in byte 21.
    message[21] = surel::sum255_check_byte(message.data(), 21);
    for (uint8_t b : message) {
        ctx.line.write_byte(b);
        // The host must return each byte before the next one is sent; a missing or different echo
        // abandons the rest of the message.
        uint8_t echo = 0;
        if (!ctx.line.read_byte(echo, kReplyWaitMs) || echo != b)
            return ctx.log("current values: echo missing or wrong");
    }
    ctx.log("current values sent");
}

const meter_handler_registrar frame_handler(meter_handler_registrar::when::command, kFrameStart, serve_frame);
const meter_handler_registrar curvals_handler(meter_handler_registrar::when::idle, 17, serve_current_values);

} // namespace

// The meter's Modbus side keeps its state (frame pointer, erase, clock)
// from one frame exchange to the next, as the meter does.
modbus_meter& direct_meter(const options& opts) {
    // Built on the first call; later calls return the same object without looking at opts, so the
    // image is loaded or generated once and changes made by one exchange are seen by the next.
    static std::unique_ptr<modbus_meter> meter;
    if (!meter) {
        meter = std::make_unique<modbus_meter>(0, meter_image(opts), modbus_faults_from(opts));
        configure_erase(*meter, opts);
    }
    return *meter;
}

} // namespace s5sim
