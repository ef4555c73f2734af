// Network download of the largest image, 4160 frames, over a line that damages
// one frame reply in every 500, with three retries: every run must end with
// the meter's image byte for byte. (a) unpaced, frames per second; (b) paced
// by the simulator at 57600 bit/s against the line time of a clean download,
// 4160 x (8 + 42) x 10 / 57600 s (each resume adds two frame address writes
// and two frame reads).
#include "archive_gen.h"
#include "download_runs.h"
#include "acquisition_session.h"

#include <chrono>
#include <vector>

namespace {

const std::vector<uint8_t>& meter_image() {
    static const std::vector<uint8_t> image = [] {
        s5sim::gen_options g;
        g.memory_code = 4;
        g.service_area = true;
        g.seed = 1;
        g.serial = 10001;
        return s5sim::render(s5sim::make_model(g));
    }();
    return image;
}

// Seconds one complete download takes; negative when it failed or the image
// is not the meter's.
double timed_download() {
    tavlar::acquire::acquisition_session session;
    tavlar::acquire::link_target target;
    target.speed_index = 7;
    target.net_address = 1;
    target.retries = 3;
    session.set_target(target);
    const auto start = std::chrono::steady_clock::now();
    if (!session.start_network_download())
        return -1;
    const auto r = session.wait(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bool same = false;
    if (r.phase == tavlar::acquire::job_phase::succeeded) {
        if (const auto slot = session.take_image()) {
            std::vector<uint8_t> got(size_t(s5_image_bytes(*slot, nullptr, 0, nullptr, nullptr, nullptr)));
            s5_image_bytes(*slot, got.data(), int32_t(got.size()), nullptr, nullptr, nullptr);
            same = got.size() >= meter_image().size() &&
                   std::equal(meter_image().begin(), meter_image().end(), got.begin());
            s5_free_data(*slot);
        }
    }
    return same ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    bench::download_runs b;
    b.meter = {"--mode", "network", "--addresses", "1", "--memory-code", "4", "--service-area",
               "--bad-frame-every", "500"};
    b.paced_extra = {"--pace", "--line-speed", "57600"};
    b.speed_key = 2;
    b.paced_speed_key = 2;
    b.unit_name = "frames";
    b.bound_seconds = 4160.0 * (8 + 42) * 10 / 57600;
    b.timed_download = timed_download;
    return bench::run_download_bench(argc, argv, b);
}
