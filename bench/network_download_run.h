// One network download through the acquisition session, timed, and the runs
// around it: the part the network download benchmarks share (they differ in
// the line and the check).
#pragma once

#include "acquisition_session.h"
#include "download_runs.h"
#include "surelcom.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Seconds one complete download from the meter at address 1 (57600 bit/s,
// `retries` after a bad frame) takes; negative when it failed or image_ok
// refuses the image in its slot.
inline double timed_network_download(int retries, const std::function<bool(std::uint8_t slot)>& image_ok) {
    tavlar::acquire::acquisition_session session;
    tavlar::acquire::link_target t;
    t.speed_index = 7;
    t.network = true;
    t.net_address = 1;
    t.retries = retries;
    session.set_target(t);
    const auto start = std::chrono::steady_clock::now();
    if (!session.start_network_download())
        return -1;
    const auto r = session.wait(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto slot = session.take_image();
    const bool ok = r.phase == tavlar::acquire::job_phase::succeeded && slot && image_ok(*slot);
    if (slot)
        s5_free_data(*slot);
    return ok ? seconds : -1;
}

// The runs of a network download of the largest image (4160 frames) from the
// meter at address 1, the simulator given `line` besides; paced at 57600 bit/s
// against the line time 4160 x (8 + 42) x 10 / 57600 s (request and reply of
// every frame).
inline download_runs network_download_runs(const std::vector<std::string>& line, std::function<double()> timed) {
    download_runs b;
    b.meter = {"--mode", "network", "--addresses", "1", "--memory-code", "4", "--service-area"};
    b.meter.insert(b.meter.end(), line.begin(), line.end());
    b.paced_extra = {"--pace", "--line-speed", "57600"};
    b.speed_key = 2;
    b.paced_speed_key = 2;
    b.unit_name = "frames";
    b.bound_seconds = 4160.0 * (8 + 42) * 10 / 57600;
    b.timed_download = std::move(timed);
    return b;
}

} // namespace bench
