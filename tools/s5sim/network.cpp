// The "network" mode: meters at Modbus addresses 1..99 on an RS-485 line.
// A request is the run of bytes up to a silence on the line; the meter it
// addresses answers, the others stay silent as on a shared bus.
#include "network.h"

#include "archive_gen.h"
#include "image_source.h"
#include "line.h"
#include "modbus_request.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace s5sim {
namespace {

const option_registrar network_options({
    {"addresses", "LIST", "network addresses of the meters, comma-separated (1..99)", "1"},
    {"fault-address", "N", "apply the Modbus faults only to the meter at this address", ""},
    {"silent", "", "never answer (a dead or absent device)", ""},
    {"bad-crc", "", "Modbus replies carry a damaged CRC", ""},
    {"exception", "CODE", "answer every Modbus request with this exception code", ""},
    {"wrong-address", "", "Modbus replies carry another network address", ""},
    {"flash-error", "", "archive frames report a flash-memory error", ""},
    {"erase-steps", "N", "erase-state polls that report progress before the erase is done", "4"},
    {"erase-fails", "", "the archive erase ends in error state 2", ""},
    {"erase-seconds", "S", "the erase takes S seconds, its progress rising with the time (instead of --erase-steps)", ""},
    {"erase-stuck", "", "the erase never ends: every poll reports 13 % erased", ""},
    {"no-last-frame", "", "no archive frame carries the last-frame flag (the frames go round for ever)", ""},
    {"short-curvals", "", "current values without the serial number (22 bytes)", ""},
    {"bad-frame-every", "N", "every Nth archive frame reply carries a damaged CRC (the meter still moves on)", ""},
    {"bad-frame-count", "N", "at most N frames damaged by --bad-frame-every", ""},
    {"ignore-frame-address", "", "a frame address write is confirmed but does not move the frame pointer", ""},
    {"trailing-noise", "N", "N bytes of line noise follow every Modbus reply", ""},
    {"line-speed", "BPS", "speed of the RS-485 line for --pace (bit/s)", "2400"},
});

// Silence that ends a request: 3.5 character times on a real bus, more here
// because a pseudo-terminal delivers in bursts.
constexpr int kFrameGapMs = 20;

// Length of the request begun in `head` as far as its bytes tell it (reads and
// writes announce it); other functions end at the silence.
size_t expected_length(const std::vector<uint8_t>& head) {
    // Asked again after each received byte, so the result may change as the request grows. With
    // only the address received, the function is unknown and the result is SIZE_MAX.
    if (head.size() >= 2 && head[1] == surel::modbus::kFuncRead)
        return surel::modbus::kReadRequestSize;
    // Byte 6 carries the data length. Until it is there, 7 is returned as a lower bound that keeps
    // the caller reading: with 3 bytes the answer is 7, and from the seventh byte on it is the
    // full size.
    if (head.size() >= 2 && head[1] == surel::modbus::kFuncWrite)
        return head.size() >= 7 ? size_t(surel::modbus::write_request_size(head[6])) : 7;
    // No request reaches this size, so the caller's loop ends at the silence alone.
    return SIZE_MAX;
}
// Longest wait for a first byte before run_network looks at stopping() again.
constexpr int kIdlePollMs = 250;

std::vector<uint8_t> parse_addresses(const std::string& list) {
    std::vector<uint8_t> addresses;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        // stoi stops at the first character it cannot use, and `used` tells where. "5x" gives 5
        // with used = 1 against a size of 2 and is refused. An empty item passes the length test
        // but fails on a = 0.
        size_t used = 0;
        int a = 0;
        try {
            a = std::stoi(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != item.size() || a < 1 || a > 99)
            throw std::invalid_argument("--addresses: \"" + item + "\" is not a network address 1..99");
        addresses.push_back(static_cast<uint8_t>(a));
    }
    // An empty list yields no items at all, so the loop above has nothing to refuse and this check
    // is needed.
    if (addresses.empty())
        throw std::invalid_argument("--addresses: no address given");
    return addresses;
}

int run_network(sim_line& line, const options& opts) {
    // Each meter's image is generated when it is first addressed, so the line
    // is served at once however many meters there are.
    std::map<uint8_t, std::optional<modbus_meter>> meters;
    // Indexing creates an empty entry that marks the address as present. An address listed twice
    // gives one meter.
    for (uint8_t a : parse_addresses(opts.get("addresses", "1")))
        meters[a];
    const bool verbose = opts.flag("verbose");
    const auto noise = static_cast<size_t>(opts.get_int("trailing-noise", 0));
    line.set_speed(static_cast<uint32_t>(opts.get_int("line-speed", 2400)));
    while (!line.stopping()) {
        uint8_t b = 0;
        if (!line.read_byte(b, kIdlePollMs))
            continue;
        std::vector<uint8_t> request{b};
        // Reading ends at the announced length without waiting for the silence, or at a gap of
        // kFrameGapMs if the request is cut short. The length is worked out anew in each round
        // because later bytes can settle it.
        while (request.size() < expected_length(request) && line.read_byte(b, kFrameGapMs))
            request.push_back(b);
        auto it = meters.find(request[0]);
        if (it == meters.end())
            continue;
        // The meter is built once and then kept, so its frame pointer, erase state, clock and
        // written configuration last from one request to the next.
        if (!it->second)
            it->second.emplace(network_meter_at(it->first, opts));
        // An empty result means the meter stays silent, and nothing is written.
        if (auto reply = it->second->answer(request)) {
            // The noise follows the CRC, so the reply itself stays intact and only its end is
            // harder to find. The size logged below includes these bytes.
            reply->resize(reply->size() + noise, 0x55);
            line.write(*reply);
            if (verbose)
                std::fprintf(stderr, "s5sim: meter %u answered %zu bytes\n", it->first, reply->size());
        }
    }
    return 0;
}

const mode_registrar network_mode({"network", "meters on an RS-485 network (Modbus RTU)", run_network});

} // namespace

modbus_faults modbus_faults_from(const options& opts) {
    modbus_faults f;
    f.silent = opts.flag("silent");
    f.bad_crc = opts.flag("bad-crc");
    // Code 0 stands for no forced exception; the meter then serves requests normally.
    f.exception = static_cast<uint8_t>(opts.get_int("exception", 0));
    f.wrong_address = opts.flag("wrong-address");
    f.flash_error = opts.flag("flash-error");
    // Negative values switch this fault off, since frame indexes start at 0.
    f.wrong_type_block = opts.get_int("wrong-type-block", -1);
    f.erase_fails = opts.flag("erase-fails");
    f.erase_stuck = opts.flag("erase-stuck");
    f.no_last_frame = opts.flag("no-last-frame");
    f.short_message = opts.flag("short-curvals");
    f.fail_downloads = opts.get_int("fail-downloads", 0);
    // 0 switches the frame damage off; a negative count on the next line means damage without a
    // limit.
    f.bad_frame_every = opts.get_int("bad-frame-every", 0);
    f.bad_frame_count = opts.get_int("bad-frame-count", -1);
    f.ignore_frame_address = opts.flag("ignore-frame-address");
    return f;
}

void configure_erase(modbus_meter& meter, const options& opts) {
    // The step count is set in any case. A duration is added only when given, and fractions count:
    // 2.5 seconds become 2500 ms.
    meter.set_erase_steps(static_cast<int>(opts.get_int("erase-steps", 4)));
    if (opts.has("erase-seconds"))
        meter.set_erase_duration(std::chrono::milliseconds(std::lround(std::stod(opts.get("erase-seconds", "0")) * 1000)));
}

modbus_meter network_meter_at(uint8_t address, const options& opts) {
    std::vector<uint8_t> image;
    // With an image file, every address gets the same contents, each meter in its own copy.
    if (opts.has("image-file")) {
        image = meter_image(opts);
    } else {
        gen_options g;
        g.memory_code = static_cast<uint8_t>(opts.get_int("memory-code", 1));
        g.service_area = opts.flag("service-area");
        // Seed and serial number follow from the address, which lets a host tell the meters apart:
        // address 7 gets seed 7 and serial number 10007.
        g.seed = address;
        g.serial = 10000u + address;
        image = render(make_model(g));
    }
    const long fault_address = opts.get_int("fault-address", -1);
    // Without --fault-address the value is -1 and each meter gets the faults. With 5, only the
    // meter at address 5 does, and the others get default modbus_faults.
    const bool faulty = fault_address < 0 || fault_address == address;
    modbus_meter meter(address, std::move(image), faulty ? modbus_faults_from(opts) : modbus_faults{});
    // Erase timing applies to each meter, whatever --fault-address says; a failing or stuck erase
    // belongs to the faults and follows it.
    configure_erase(meter, opts);
    return meter;
}

} // namespace s5sim
