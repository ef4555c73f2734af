// The archive download as the meter serves it: blocks of 36 bytes, each sent
// only after the host echoed the previous block's check byte. A wrong echo
// stops the meter, as a real one would.
#include "image_source.h"
#include "device_constants.h"
#include "surelcom.h"
#include "line.h"
#include "meter_protocol.h"
#include "network.h"
#include "sum255.h"

namespace s5sim {
namespace {

const option_registrar download_options({
    {"bad-check-block", "K", "send block K with a check byte one too low", ""},
    {"wrong-type-block", "K", "send block K with type byte 72 (check byte kept right)", ""},
    {"die-after-block", "K", "the line goes dead after block K was sent", ""},
    {"header-memory-byte", "N", "memory code byte sent in block 0 (raw, 0..3 valid)", ""},
    {"header-service-byte", "N", "service byte sent in block 0 (raw, 0 or 255 valid)", ""},
    {"fail-downloads", "N", "the first N archive downloads fail (direct: no block is sent; network: exception 4)", ""},
});

// Downloads started so far, for faults that hit only the first ones.
long g_downloads_started = 0;

constexpr size_t kBlock = S5_BLOCK_SIZE;

// Byte 35 covers bytes 0 to 34, so it has to be recomputed after a change to any of them.
void reseal(uint8_t* block) { block[35] = surel::sum255_check_byte(block, 35); }

void serve_download(meter_context& ctx) {
    const options& o = ctx.opts;
    // This is the download's own copy: the header faults below alter what is sent and leave the
    // meter's image as it was.
    std::vector<uint8_t> image = direct_meter(o).image();
    if (o.has("header-memory-byte")) {
        image[1] = uint8_t(o.get_int("header-memory-byte", 0));
        reseal(image.data());
    }
    if (o.has("header-service-byte")) {
        image[2] = uint8_t(o.get_int("header-service-byte", 0));
        reseal(image.data());
    }
    // The default -1 matches no block, because k is never negative.
    const long bad_check = o.get_int("bad-check-block", -1);
    const long wrong_type = o.get_int("wrong-type-block", -1);
    const long die_after = o.get_int("die-after-block", -1);
    // The counter rises on every attempt, failed or not. With N = 2 the first two calls compare 0
    // and 1 and return; the third compares 2 and is served.
    if (g_downloads_started++ < o.get_int("fail-downloads", 0)) {
        ctx.log("download " + std::to_string(g_downloads_started) + " left unanswered");
        return;
    }
    const size_t blocks = image.size() / kBlock;
    ctx.log("download of " + std::to_string(blocks) + " blocks at " + std::to_string(ctx.line.speed()));
    for (size_t k = 0; k < blocks; ++k) {
        // Block K itself is sent and its echo read; the stop comes at the top of the next round. K
        // = 0 therefore sends exactly one block.
        if (die_after >= 0 && long(k) > die_after) {
            ctx.log("line dead after block " + std::to_string(die_after));
            return;
        }
        uint8_t block[kBlock];
        std::copy(&image[k * kBlock], &image[k * kBlock] + kBlock, block);
        // The type fault must come before the check fault, since reseal() would undo a damaged
        // check byte. If both name one block, it carries type 72 and a check byte one too low.
        if (long(k) == wrong_type) {
            block[0] = 72;
            reseal(block);
        }
        if (long(k) == bad_check)
            block[35] = uint8_t(block[35] - 1);
        ctx.line.write(block, kBlock);
        uint8_t ack = 0;
        if (!ctx.line.read_byte(ack, kReplyWaitMs)) {
            ctx.log("no acknowledgement of block " + std::to_string(k));
            return;
        }
        // The echo is compared with the byte as sent, damage included. A host that echoes the bad
        // byte it received gets the next block; one that answers with its own sum stops the
        // download.
        if (ack != block[35]) {
            ctx.log("wrong acknowledgement of block " + std::to_string(k) + ", stopping");
            return;
        }
    }
    ctx.log("download complete");
}

const meter_handler_registrar download_handler(meter_handler_registrar::when::command, surel::device::kCmdDownload, serve_download);

} // namespace
} // namespace s5sim
