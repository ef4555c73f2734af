// Network download of the largest image, 4160 frames, over a line that damages
// one frame reply in every 500, with three retries: every run must end with
// the meter's image byte for byte. (a) unpaced, frames per second; (b) paced
// by the simulator at 57600 bit/s against the line time of a clean download,
// 4160 x (8 + 42) x 10 / 57600 s (each resume adds two frame address writes
// and two frame reads).
#include "archive_gen.h"
#include "network_download_run.h"

#include <algorithm>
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
    return bench::timed_network_download(3, [](std::uint8_t slot) {
        std::vector<uint8_t> got(size_t(s5_image_bytes(slot, nullptr, 0, nullptr, nullptr, nullptr)));
        s5_image_bytes(slot, got.data(), int32_t(got.size()), nullptr, nullptr, nullptr);
        return got.size() >= meter_image().size() && std::equal(meter_image().begin(), meter_image().end(), got.begin());
    });
}

} // namespace

int main(int argc, char** argv) {
    return bench::run_download_bench(argc, argv, bench::network_download_runs({"--bad-frame-every", "500"}, timed_download));
}
