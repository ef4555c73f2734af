// The meter's direct protocol as the simulator's "meter" mode serves it.
//
// The mode waits for a first byte. 18 is the wake of the archive download,
// the frame exchange and the type query (built in); other first bytes go to
// registered idle handlers (e.g. 17, current values). After the wake reply the
// meter takes either 0 (type query) or a device speed code; after the speed
// code it takes a command byte at the new speed: 113 is the archive download
// (built in), other commands go to registered command handlers (e.g. 34, the
// frame exchange). Handlers live in their own files and register with
// meter_handler_registrar.
#pragma once

#include "registry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace s5sim {

class sim_line;

struct meter_context {
    sim_line& line;
    const options& opts;
    bool wake_was_no_flash = false; // the wake was answered with 41
    // Reports a protocol event on standard error when --verbose is on.
    void log(const std::string& text) const;
};

// Handles one exchange from the byte after its first (idle) or command byte.
using meter_handler = std::function<void(meter_context&)>;

// Adds a handler for a first byte received while the meter is idle.
void register_idle_handler(uint8_t first_byte, meter_handler handler);
// Adds a handler for a command byte received after the speed switch.
void register_command_handler(uint8_t command, meter_handler handler);

struct meter_handler_registrar {
    enum class when { idle, command };
    meter_handler_registrar(when w, uint8_t byte, meter_handler handler) {
        if (w == when::idle)
            register_idle_handler(byte, std::move(handler));
        else
            register_command_handler(byte, std::move(handler));
    }
};

// Speed in bit/s for a device speed code, or 0 when the code is not one.
uint32_t speed_for_code(uint8_t code);

// Time the meter waits for the next byte of an exchange before it drops it.
inline constexpr int kReplyWaitMs = 3000;

} // namespace s5sim
