// Archive download of the largest image (4160 blocks: memory code 4 with the
// service area) from s5sim over a pseudo-terminal: (a) unpaced, (b) paced at
// 57600 bit/s against the line-time bound 4160 x 37 x 10 / 57600 s.
#include "meter_on_pty.h"

#include <algorithm>
#include <sys/resource.h>
#include <chrono>
#include <cstdio>
#include <vector>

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
    // Line timing is about turnaround: ask for a higher priority (kept by the
    // simulator child) so other work on the machine disturbs the figures less.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        std::printf("(running at normal priority)\n");
    const bool skip_paced = argc > 1 && std::string(argv[1]) == "--unpaced-only";
    constexpr double blocks = 4160;
    {
        surel::test::meter_on_pty meter({"--memory-code", "4", "--service-area"}, 1);
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(timed_download());
        std::sort(runs.begin(), runs.end());
        if (runs.front() < 0) {
            std::printf("unpaced download failed\n");
            return 1;
        }
        std::printf("unpaced: median %.3f s, best %.3f s for 4160 blocks = %.0f blocks/s (median)\n", runs[2],
                    runs[0], blocks / runs[2]);
    }
    if (skip_paced)
        return 0;
    {
        surel::test::meter_on_pty meter({"--memory-code", "4", "--service-area", "--pace"}, 2);
        const double seconds = timed_download();
        if (seconds < 0) {
            std::printf("paced download failed\n");
            return 1;
        }
        const double bound = blocks * 37 * 10 / 57600;
        std::printf("paced at 57600 bit/s: %.2f s against the line-time bound %.2f s (%+.1f%%)\n", seconds,
                    bound, (seconds / bound - 1) * 100);
    }
    return 0;
}
