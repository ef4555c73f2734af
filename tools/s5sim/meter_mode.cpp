// The "meter" mode: wake, type query, speed switch and dispatch to the
// exchanges of the direct protocol.
#include "line.h"
#include "meter_protocol.h"

#include <cstdio>
#include <map>

namespace s5sim {
namespace {

const option_registrar meter_options({
    {"silent", "", "never answer (a dead or absent meter)", ""},
    {"wake-reply", "N", "byte answered to the wake byte 18", "198"},
    {"no-flash", "", "answer the wake with 41 (a meter without flash memory)", ""},
    {"type-reply", "N", "type byte answered to the type query", "71"},
});

// The map is a function-local static, so it is built on first use. Registrars in other files run
// during static initialisation in no fixed order, and a plain global might not exist yet.
std::map<uint8_t, meter_handler>& idle_handlers() {
    static std::map<uint8_t, meter_handler> handlers;
    return handlers;
}

std::map<uint8_t, meter_handler>& command_handlers() {
    static std::map<uint8_t, meter_handler> handlers;
    return handlers;
}

// Type query: the type byte goes out, the host acknowledges it with type + 1.
void serve_type_query(meter_context& ctx) {
    const auto type = uint8_t(ctx.opts.get_int("type-reply", 71));
    // The acknowledgement is compared after a cast to uint8_t, so it wraps: type 71 expects 72,
    // and type 255 expects 0.
    ctx.line.write_byte(type);
    uint8_t ack = 0;
    if (!ctx.line.read_byte(ack, kReplyWaitMs))
        ctx.log("type query: no acknowledgement");
    else if (ack != uint8_t(type + 1))
        ctx.log("type query: wrong acknowledgement " + std::to_string(ack));
    else
        ctx.log("type query answered");
}

// After the wake: the type query, or a speed code followed by a command at the new speed.
void serve_wake(meter_context& ctx) {
    // --no-flash wins over --wake-reply.
    const auto reply = uint8_t(ctx.opts.flag("no-flash") ? 41 : ctx.opts.get_int("wake-reply", 198));
    ctx.line.write_byte(reply);
    // Taken from the byte sent and not from the flag, so --wake-reply 41 counts as a meter without
    // flash too.
    ctx.wake_was_no_flash = reply == 41;
    ctx.log("wake answered with " + std::to_string(reply));
    uint8_t next = 0;
    if (!ctx.line.read_byte(next, kReplyWaitMs))
        return;
    // Zero has to be caught before the speed lookup, which returns 0 for it and would end the
    // exchange as a bad code.
    if (next == 0)
        return serve_type_query(ctx);
    const uint32_t speed = speed_for_code(next);
    if (speed == 0) {
        ctx.log("not a speed code: " + std::to_string(next));
        return;
    }
    // The command byte is read at the new speed, so the switch comes first. It lasts for this
    // exchange only, as run_meter goes back to 2400 before the next first byte.
    ctx.line.set_speed(speed);
    ctx.log("speed set to " + std::to_string(speed));
    uint8_t command = 0;
    if (!ctx.line.read_byte(command, kReplyWaitMs)) {
        ctx.log("no command after the speed switch");
        return;
    }
    auto it = command_handlers().find(command);
    if (it == command_handlers().end()) {
        ctx.log("unknown command " + std::to_string(command));
        return;
    }
    it->second(ctx);
}

int run_meter(sim_line& line, const options& opts) {
    const bool silent = opts.flag("silent");
    while (!line.stopping()) {
        line.set_speed(2400); // every exchange starts at 2400 bit/s
        meter_context ctx{line, opts};
        uint8_t first = 0;
        // The 250 ms limit lets the loop look at stopping() while the line is idle. The read
        // stands before the silent test so that a silent meter still consumes what the host sends.
        if (!line.read_byte(first, 250) || silent)
            continue;
        // The wake is tested before the map, so an idle handler registered for 18 would not be
        // reached.
        if (first == 18) {
            serve_wake(ctx);
            continue;
        }
        auto it = idle_handlers().find(first);
        if (it != idle_handlers().end())
            it->second(ctx);
        else
            ctx.log("ignored byte " + std::to_string(first));
    }
    return 0;
}

const mode_registrar meter_mode({"meter", "a meter on a direct line", run_meter});

} // namespace

void meter_context::log(const std::string& text) const {
    if (opts.flag("verbose"))
        std::fprintf(stderr, "s5sim: %s\n", text.c_str());
}

void register_idle_handler(uint8_t first_byte, meter_handler handler) {
    // A second registration for the same byte replaces the first.
    idle_handlers()[first_byte] = std::move(handler);
}

void register_command_handler(uint8_t command, meter_handler handler) {
    command_handlers()[command] = std::move(handler);
}

// The codes do not rise with the speed throughout: 12 is 600 and 10 is 2400. Code 18 is also the
// wake byte; only its position in the exchange tells the two apart.
uint32_t speed_for_code(uint8_t code) {
    switch (code) {
    case 12: return 600;
    case 11: return 1200;
    case 10: return 2400;
    case 13: return 4800;
    case 14: return 9600;
    case 15: return 19200;
    case 16: return 38400;
    case 17: return 57600;
    case 18: return 115200;
    default: return 0;
    }
}

} // namespace s5sim
