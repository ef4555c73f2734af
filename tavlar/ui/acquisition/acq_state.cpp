#include "acq_state.h"

#include "speed_table.h"

namespace tavlar {

acquisition_state& acquisition() {
    static acquisition_state state;
    return state;
}

acquire::tarcdescr_i& editable_descriptors() {
    static acquire::tarcdescr_i d;
    return d;
}

acquire::tarcdescr_act& current_descriptors() {
    static acquire::tarcdescr_act d;
    return d;
}

bool& meter_command_running() {
    static bool running = false;
    return running;
}

int speed_code(uint8_t speed_index) { return acquire::speed_key(speed_index); }

} // namespace tavlar
