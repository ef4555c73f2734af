// Simulated Modbus meters: faults and images chosen on the command line,
// shared by the RS-485 network mode and the frame exchange of the direct line.
#pragma once

#include "network_meter.h"
#include "registry.h"

namespace s5sim {

// Faults of --silent, --bad-crc, --exception, --wrong-address, --flash-error,
// --wrong-type-block, --erase-fails and --short-curvals.
modbus_faults modbus_faults_from(const options& opts);

// The meter at a network address: a generated image of its own (or the
// --image-file image), the faults when --fault-address is unset or names it.
modbus_meter network_meter_at(uint8_t address, const options& opts);

// Erase timing of --erase-steps and --erase-seconds.
void configure_erase(modbus_meter& meter, const options& opts);

// The meter on the direct line as its Modbus side keeps it (frame exchange):
// its image changes with configuration writes and erases, and the archive
// download serves that image.
modbus_meter& direct_meter(const options& opts);

} // namespace s5sim
