// Network download (Modbus frames over RS-485) of the largest image, 4160
// frames, through the acquisition job: (a) unpaced, frames per second;
// (b) paced by the simulator at 57600 bit/s against the line-time bound
// 4160 x (8 + 42) x 10 / 57600 s (request and reply of every frame).
#include "download_runs.h"
#include "network_download_run.h"

namespace {

// Seconds one complete download takes; negative when it failed.
double timed_download() {
    return bench::timed_network_download(0, [](std::uint8_t slot) {
        int32_t blocks = 0;
        return s5_image_bytes(slot, nullptr, 0, &blocks, nullptr, nullptr) > 0 && blocks == 4160;
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::download_runs b;
    b.meter = {"--mode", "network", "--addresses", "1", "--memory-code", "4", "--service-area"};
    b.paced_extra = {"--pace", "--line-speed", "57600"};
    b.speed_key = 2;
    b.paced_speed_key = 2;
    b.unit_name = "frames";
    b.bound_seconds = 4160.0 * (8 + 42) * 10 / 57600;
    b.timed_download = timed_download;
    return bench::run_download_bench(argc, argv, b);
}
