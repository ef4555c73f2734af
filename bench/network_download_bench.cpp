// Network download (Modbus frames over RS-485) of the largest image, 4160
// frames, through the acquisition job: (a) unpaced, frames per second;
// (b) paced by the simulator at 57600 bit/s against the line-time bound
// 4160 x (8 + 42) x 10 / 57600 s (request and reply of every frame).
#include "downloads.h"
#include "meter_on_pty.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double frames = 4160;

// Seconds one complete download takes; negative when it failed.
double timed_download() {
    tavlar::acquire::acquisition_state state;
    state.speed_index = 7;
    auto job = tavlar::acquire::make_network_download(state, 1);
    const auto start = std::chrono::steady_clock::now();
    if (!job->start())
        return -1;
    const auto r = job->wait(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int32_t blocks = 0;
    const bool ok = r.phase == tavlar::acquire::job_phase::succeeded &&
                    s5_image_bytes(state.archive_slot, nullptr, 0, &blocks, nullptr, nullptr) > 0 && blocks == 4160;
    tavlar::acquire::release_archive(state);
    return ok ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Turnaround dominates the paced figure: a higher priority (kept by the
    // simulator child) keeps other work on the machine out of it.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        std::printf("(running at normal priority)\n");
    const bool skip_paced = argc > 1 && std::string(argv[1]) == "--unpaced-only";
    const std::vector<std::string> meter{"--mode", "network", "--addresses", "1", "--memory-code", "4",
                                         "--service-area"};
    {
        surel::test::meter_on_pty net(meter, 2);
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(timed_download());
        std::sort(runs.begin(), runs.end());
        if (runs.front() < 0) {
            std::printf("unpaced network download failed\n");
            return 1;
        }
        std::printf("unpaced: median %.3f s, best %.3f s for 4160 frames = %.0f frames/s (median)\n", runs[2],
                    runs[0], frames / runs[2]);
    }
    if (skip_paced)
        return 0;
    std::vector<std::string> paced = meter;
    paced.insert(paced.end(), {"--pace", "--line-speed", "57600"});
    surel::test::meter_on_pty net(paced, 2);
    const double seconds = timed_download();
    if (seconds < 0) {
        std::printf("paced network download failed\n");
        return 1;
    }
    const double bound = frames * (8 + 42) * 10 / 57600;
    std::printf("paced at 57600 bit/s: %.2f s against the line-time bound %.2f s (%+.1f%%)\n", seconds, bound,
                (seconds / bound - 1) * 100);
    return 0;
}
