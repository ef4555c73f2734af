// A simulated meter on COM1 for library tests: a temporary settings folder
// maps COM1 to the simulator's pseudo-terminal, and the port is selected.
#pragma once

#include "config_dir.h"
#include "sim_process.h"
#include "surelcom.h"
#include "wait_until.h"

#include <string>
#include <vector>

namespace surel::test {

struct meter_on_pty {
    scoped_config_dir config;
    sim_process sim;

    // args go to s5sim; speed_key selects the link speed (48 = 2400 bit/s).
    explicit meter_on_pty(const std::vector<std::string>& args = {}, int32_t speed_key = 48) : sim(args) {
        config.map_port(1, sim.pty_path());
        s5_set_port(0, speed_key);
    }
};

// Waits for the running exchange to finish; false after timeout_ms.
inline bool wait_finished(int timeout_ms = 20000) {
    return wait_until([] { return s5_comwork_finished() == 1; }, timeout_ms);
}

} // namespace surel::test
