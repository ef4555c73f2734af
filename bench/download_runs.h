// The shape every download benchmark shares: five unpaced downloads from the
// simulator (median and best), then, unless "--unpaced-only" is given, one
// download paced at the line speed against its line-time bound.
#pragma once

#include "meter_on_pty.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

struct download_runs {
    std::vector<std::string> meter;       // the simulator's arguments
    std::vector<std::string> paced_extra; // added for the paced run
    int32_t speed_key = 48;               // the link speed of the unpaced runs
    int32_t paced_speed_key = 48;         // the link speed of the paced run
    double units = 4160;                  // blocks or frames of one download
    const char* unit_name = "blocks";
    double bound_seconds = 0;             // the line time of one paced download
    std::function<double()> timed_download; // seconds, negative when it failed
};

inline int run_download_bench(int argc, char** argv, const download_runs& b) {
    // Line timing is about turnaround: ask for a higher priority (kept by the
    // simulator child) so other work on the machine disturbs the figures less.
    if (setpriority(PRIO_PROCESS, 0, -10) != 0)
        std::printf("(running at normal priority)\n");
    const bool skip_paced = argc > 1 && std::string(argv[1]) == "--unpaced-only";
    {
        surel::test::meter_on_pty meter(b.meter, b.speed_key);
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(b.timed_download());
        std::sort(runs.begin(), runs.end());
        if (runs.front() < 0) {
            std::printf("unpaced download failed\n");
            return 1;
        }
        std::printf("unpaced: median %.3f s, best %.3f s for %.0f %s = %.0f %s/s (median)\n", runs[2], runs[0],
                    b.units, b.unit_name, b.units / runs[2], b.unit_name);
    }
    if (skip_paced)
        return 0;
    std::vector<std::string> paced = b.meter;
    paced.insert(paced.end(), b.paced_extra.begin(), b.paced_extra.end());
    surel::test::meter_on_pty meter(paced, b.paced_speed_key);
    const double seconds = b.timed_download();
    if (seconds < 0) {
        std::printf("paced download failed\n");
        return 1;
    }
    std::printf("paced at 57600 bit/s: %.2f s against the line-time bound %.2f s (%+.1f%%)\n", seconds,
                b.bound_seconds, (seconds / b.bound_seconds - 1) * 100);
    return 0;
}

} // namespace bench
