// Time of s5statd3_fillarc on the largest image: memory code 4 with the
// service area, every archive at full depth.
#include "archive_gen.h"
#include "surelcom.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    s5sim::gen_options o;
    o.memory_code = 4;
    o.service_area = true;
    o.months = 48;
    o.days = 186;
    o.full = true;
    const std::vector<uint8_t> image = s5sim::render(s5sim::make_model(o));
    uint8_t slot = 0;
    // The length goes in as the index of the last byte, the block count as bytes / 36: 149760
    // bytes are passed as 149759 and 4160.
    if (s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1),
                             int32_t(image.size() / 36), 4, 1) != 0) {
        std::fprintf(stderr, "no image slot\n");
        return 1;
    }
    archive_descriptors d{};
    uint8_t units = 0, valid = 0;
    // Must come before the buffers are made: its counts give their sizes, and fillarc writes into
    // them through bare pointers. They are allocated once, outside the timed loop, so the figures
    // hold no allocation by the caller.
    s5statd3_getarcdescr(slot, &units, &d, &valid);
    std::vector<month_block> months(d.day.count);
    std::vector<day_block> days(d.hour.count);
    std::vector<hour_block> hours(d.minute.count);

    constexpr int kRuns = 200;
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        s5statd3_fillarc(slot, &d, months.data(), days.data(), hours.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                         .count());
    }
    std::sort(ms.begin(), ms.end());
    // Counts record places rather than calendar days: a month always adds 31, so 48 months add
    // 1488 even though some are shorter.
    const long records = 31L * d.day.count + 24L * d.hour.count + 60L * d.minute.count;
    std::printf("image: %zu blocks, %u months, %u days, %u hours, %ld records\n", image.size() / 36,
                d.day.count, d.hour.count, d.minute.count, records);
    // With 200 sorted runs the median is ms[100], the upper of the two middle values.
    std::printf("s5statd3_fillarc: median %.3f ms, best %.3f ms, worst %.3f ms (%d runs)\n",
                ms[ms.size() / 2], ms.front(), ms.back(), kRuns);
    s5_free_data(slot);
    return 0;
}
