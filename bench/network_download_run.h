// One network download through the acquisition session, timed: the part the
// network download benchmarks share (they differ in the line and the check).
#pragma once

#include "acquisition_session.h"
#include "surelcom.h"

#include <chrono>
#include <cstdint>
#include <functional>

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

} // namespace bench
