// Network download (Modbus frames over RS-485) of the largest image, 4160
// frames, through the acquisition job: (a) unpaced, frames per second;
// (b) paced by the simulator at 57600 bit/s against the line-time bound
// 4160 x (8 + 42) x 10 / 57600 s (request and reply of every frame).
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
    return bench::run_download_bench(argc, argv, bench::network_download_runs({}, timed_download));
}
