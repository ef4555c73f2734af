// Archive download of the largest image (4160 blocks: memory code 4 with the
// service area) from s5sim over a pseudo-terminal: (a) unpaced, (b) paced at
// 57600 bit/s against the line-time bound 4160 x 37 x 10 / 57600 s.
#include "download_runs.h"

#include <chrono>

namespace {

// Seconds one complete download takes; negative when it failed.
double timed_download() {
    const auto start = std::chrono::steady_clock::now();
    uint8_t slot = 0;
    if (s5_download_arc(S5_DEVICE_METER, &slot) != 0)
        return -1;
    surel::test::wait_finished(120000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int32_t blocks = 0;
    const bool ok = s5_comwork_ok() == 1 && s5_image_bytes(slot, nullptr, 0, &blocks, nullptr, nullptr) > 0 &&
                    blocks == 4160;
    s5_free_data(slot);
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    bench::download_runs b;
    b.meter = {"--memory-code", "4", "--service-area"};
    b.paced_extra = {"--pace"};
    b.speed_key = 1;
    b.paced_speed_key = 2;
    b.bound_seconds = 4160.0 * 37 * 10 / 57600;
    b.timed_download = timed_download;
    return bench::run_download_bench(argc, argv, b);
}
