// The "carrier" mode: the portable archive carrier. It answers its header,
// directory and clear commands, and after a directory entry was read it
// answers the ordinary archive download with that stored archive.
#include "archive_gen.h"
#include "device_constants.h"
#include "surelcom.h"
#include "line.h"
#include "meter_protocol.h"
#include "sum255.h"
#include "syom_decode.h"

#include <sstream>
#include <stdexcept>

namespace s5sim {
namespace {

namespace syom = surel::syom;
namespace dev = surel::device;

const option_registrar carrier_options({
    {"carrier-types", "LIST", "type codes of the stored archives, comma-separated", "71,55,24,71"},
    {"carrier-version", "N", "carrier version (header byte 0, bits 4..7)", "2"},
    {"carrier-size-code", "N", "carrier memory size code (header byte 0, bits 0..3)", "1"},
    {"carrier-bad-check", "", "header and directory entries carry a wrong check byte", ""},
    {"carrier-wrong-index", "", "directory entries carry the next index instead of the one asked for", ""},
    {"carrier-command-reply", "N", "answer every carrier command with this byte instead of its own", ""},
    {"carrier-refuse-clear", "", "answer the first clear confirmation wrongly and keep the archives", ""},
    {"carrier-bad-entry", "K", "directory entry K alone carries a wrong check byte", ""},
});

// Limits how long run() waits for a command, so that it regularly looks at stopping() again.
constexpr int kIdlePollMs = 250;
constexpr uint8_t kWake = 18, kWakeReady = 198, kDownload = surel::device::kCmdDownload;

// One stored archive; its image is rendered when it is first downloaded.
struct stored_archive {
    uint8_t type = syom::kTypeMeterV3;
    gen_options origin;
    // Sum of the page counts of the archives before this one, so the archives lie back to back.
    uint32_t first_page = 0;
    // Empty until blocks() is first called, then kept, so repeated downloads send identical bytes.
    std::vector<uint8_t> image;

    // Worked out from the options alone, so the directory can be served without rendering
    // anything. The division rounds up: an archive that only partly fills its last page still
    // takes the whole page.
    uint32_t pages() const {
        const uint32_t blocks = origin.memory_code * uint32_t(S5_MEMORY_UNIT_BLOCKS) + (origin.service_area ? S5_SERVICE_AREA_BLOCKS : 0);
        return (blocks * S5_BLOCK_SIZE + syom::kPageBytes - 1) / syom::kPageBytes;
    }
    const std::vector<uint8_t>& blocks() {
        if (image.empty()) {
            image = render(make_model(origin));
            if (type != syom::kTypeMeterV3)
                retype();
        }
        return image;
    }

private:
    // Archives of other devices keep their own type byte in every block.
    void retype() {
        // The type byte is covered by the block's check byte, so changing one means recomputing
        // the other, or the block would no longer check out.
        for (size_t at = 0; at + S5_BLOCK_SIZE <= image.size(); at += S5_BLOCK_SIZE) {
            image[at] = type;
            image[at + 35] = surel::sum255_check_byte(&image[at], 35);
        }
    }
};

// Serves one command at a time on the line. The state kept between commands is the list of
// archives and the selected index: serve_entry() sets the selection, serve_download() uses it, and
// serve_clear() resets both.
class carrier {
public:
    carrier(sim_line& line, const options& opts) : line_(line), opts_(opts) {
        std::stringstream types(opts.get("carrier-types", "71"));
        std::string item;
        uint32_t page = 0;
        for (uint8_t i = 0; std::getline(types, item, ','); ++i) {
            gen_options g;
            // Seed, serial and clock depend on the position in the list, so two archives of the
            // same type still differ. The fourth (i = 3) gets serial 20333 and 13 September 2008
            // 12:45.
            g.seed = i + 7u;
            g.serial = 20000u + i * 111u;
            g.now = meter_time{uint16_t(2008 + i / 12), uint8_t(12 - i % 12), uint8_t(10 + i), uint8_t(9 + i),
                               uint8_t(i * 15 % 60)};
            stored_archive a;
            // std::stoi throws on an item that does not start with a number, so an empty item
            // between two commas ends construction with an exception.
            a.type = static_cast<uint8_t>(std::stoi(item));
            a.origin = g;
            a.first_page = page;
            page += a.pages();
            archives_.push_back(std::move(a));
        }
    }

    int run() {
        while (!line_.stopping()) {
            // Handlers may leave the line at a negotiated speed, so each wait for a command goes
            // back to 2400.
            line_.set_speed(2400);
            uint8_t command = 0;
            // In silent mode the byte is still taken from the line but gets no answer.
            if (!line_.read_byte(command, kIdlePollMs) || opts_.flag("silent"))
                continue;
            switch (command) {
            case syom::kCmdHeader: serve_header(); break;
            case syom::kCmdEntry: serve_entry(); break;
            case syom::kCmdClear: serve_clear(); break;
            case kWake: serve_download(); break;
            default: log("ignored byte " + std::to_string(command));
            }
        }
        return 0;
    }

private:
    void log(const std::string& text) const {
        if (opts_.flag("verbose"))
            std::fprintf(stderr, "s5sim carrier: %s\n", text.c_str());
    }

    // Answers a command byte; false when a wrong answer was configured.
    bool acknowledge(uint8_t ack) {
        // An override equal to the expected byte changes nothing, and the command carries on; any
        // other value makes the handler stop after this one byte.
        const auto sent = static_cast<uint8_t>(opts_.get_int("carrier-command-reply", ack));
        line_.write_byte(sent);
        return sent == ack;
    }

    // Reads a speed code and moves the line to that speed.
    bool take_speed() {
        uint8_t code = 0;
        // A zero from speed_for_code() marks a code that is not accepted; the line then keeps its
        // current speed.
        if (!line_.read_byte(code, kReplyWaitMs) || speed_for_code(code) == 0)
            return false;
        line_.set_speed(speed_for_code(code));
        return true;
    }

    void serve_header() {
        if (!acknowledge(syom::kAckHeader))
            return;
        uint8_t send = 0;
        // The order matters: take_speed() switches the line first, so the send command is read at
        // the new speed.
        if (!take_speed() || !line_.read_byte(send, kReplyWaitMs) || send != syom::kCmdSend)
            return log("header: no speed code or send command");
        uint32_t used = 0;
        for (const auto& a : archives_)
            used += a.pages();
        uint8_t h[syom::kHeaderSize] = {};
        // Version in the high four bits, size code in the low four: the defaults 2 and 1 give
        // 0x21. This byte lies outside the check below, which covers bytes 1 to 6.
        h[0] = static_cast<uint8_t>(opts_.get_int("carrier-version", 2) << 4 |
                                    (opts_.get_int("carrier-size-code", 1) & 15));
        h[2] = static_cast<uint8_t>(archives_.size());
        h[3] = static_cast<uint8_t>(used & 0xFF);
        h[4] = static_cast<uint8_t>(used >> 8);
        h[7] = surel::sum255_check_byte(h + 1, 6);
        if (opts_.flag("carrier-bad-check"))
            ++h[7];
        // The reader must send this byte back as its acknowledgement. It varies with the archive
        // count: four archives give 0xA5 ^ 4 = 0xA1.
        h[15] = static_cast<uint8_t>(0xA5 ^ h[2]);
        line_.write(h, sizeof h);
        uint8_t ack = 0;
        if (!line_.read_byte(ack, kReplyWaitMs) || ack != h[15])
            return log("header: acknowledgement missing or wrong");
        log("header sent");
    }

    void serve_entry() {
        if (!acknowledge(syom::kAckEntry))
            return;
        uint8_t index = 0;
        if (!line_.read_byte(index, kReplyWaitMs))
            return log("entry: no index");
        // An index past the end gets no entry at all, and the earlier selection stays in force.
        if (index >= archives_.size())
            return log("entry: no archive " + std::to_string(index));
        const stored_archive& a = archives_[index];
        const meter_time& when = a.origin.now;
        uint8_t e[syom::kEntrySize] = {};
        e[0] = opts_.flag("carrier-wrong-index") ? static_cast<uint8_t>(index + 1) : index;
        e[1] = a.type;
        for (int i = 0; i < 3; ++i) {
            e[5 + i] = static_cast<uint8_t>(a.first_page >> (8 * i));
            e[8 + i] = static_cast<uint8_t>(a.origin.serial >> (8 * i));
        }
        e[11] = to_bcd(when.minute);
        e[12] = to_bcd(when.hour);
        e[13] = to_bcd(when.day);
        e[14] = to_bcd(when.month);
        e[15] = static_cast<uint8_t>(when.year - 1972);
        // The check starts at byte 1, so an entry sent with the wrong index still has a matching
        // check byte and tests the index comparison alone.
        e[16] = surel::sum255_check_byte(e + 1, 15);
        // The default of -1 matches no index, so without the option no single entry is singled
        // out.
        if (opts_.flag("carrier-bad-check") || opts_.get_int("carrier-bad-entry", -1) == index)
            ++e[16];
        // Each byte waits for its echo before the next goes out. The selection moves only after
        // the last echo, so a broken transfer keeps the previous archive selected.
        for (uint8_t b : e) {
            line_.write_byte(b);
            uint8_t echo = 0;
            if (!line_.read_byte(echo, kReplyWaitMs) || echo != b)
                return log("entry: echo missing or wrong");
        }
        selected_ = index;
        log("entry " + std::to_string(index) + " selected");
    }

    // One confirmation step of the clear command.
    bool confirm(uint8_t expected, uint8_t answer, bool refuse) {
        uint8_t got = 0;
        if (!line_.read_byte(got, kReplyWaitMs))
            return false;
        const bool right = got == expected && !refuse;
        // The complement always differs from the right answer, so a refusal cannot be mistaken for
        // it. A timeout, by contrast, sends nothing.
        line_.write_byte(right ? answer : static_cast<uint8_t>(~answer));
        return right;
    }

    void serve_clear() {
        if (!acknowledge(syom::kAckClear))
            return;
        const bool refuse = opts_.flag("carrier-refuse-clear");
        // The second step runs only if the first succeeded, and the refuse option applies to the
        // first alone. The archives are dropped after both steps.
        if (!confirm(dev::kCarrierClearConfirm1, dev::kCarrierClearAnswer1, refuse) ||
            !confirm(dev::kCarrierClearConfirm2, dev::kCarrierClearAnswer2, false))
            return log("clear: confirmation sequence broken, archives kept");
        archives_.clear();
        selected_ = 0;
        log("cleared");
    }

    // The ordinary download, serving the archive selected last.
    void serve_download() {
        // The selection starts at 0, so a download with no entry read before it serves the first
        // archive. This test fails only when the list is empty.
        if (selected_ >= archives_.size())
            return log("download: no archive stored");
        // Goes out before take_speed(), so still at 2400.
        line_.write_byte(kWakeReady);
        uint8_t command = 0;
        if (!take_speed() || !line_.read_byte(command, kReplyWaitMs) || command != kDownload)
            return log("download: no speed code or download command");
        // The first download of an archive renders its image here, before any block is sent.
        const std::vector<uint8_t>& image = archives_[selected_].blocks();
        for (size_t at = 0; at + S5_BLOCK_SIZE <= image.size(); at += S5_BLOCK_SIZE) {
            line_.write(&image[at], S5_BLOCK_SIZE);
            uint8_t ack = 0;
            // The acknowledgement is the block's own check byte. A missing or different one ends
            // the download, with no block sent again.
            if (!line_.read_byte(ack, kReplyWaitMs) || ack != image[at + 35])
                return log("download: acknowledgement missing or wrong");
        }
        log("download of archive " + std::to_string(selected_) + " complete");
    }

    // Both are references, so the line and the options must outlive the carrier.
    sim_line& line_;
    const options& opts_;
    std::vector<stored_archive> archives_;
    size_t selected_ = 0;
};

int run_carrier(sim_line& line, const options& opts) { return carrier(line, opts).run(); }

const mode_registrar carrier_mode({"carrier", "the portable archive carrier", run_carrier});

} // namespace
} // namespace s5sim
