/*
 * Formats raw device parameters into display strings, each field on its own, so an invalid date
 * does not affect the others. The medium name comes from the text source and so follows its
 * language.
 */
#include "device_display.h"

#include "number_text.h"

#include <cmath>

namespace tavlar {

device_display device_display_values(const device_params& p, const text_source& texts) {
    device_display d;
    // The scale is a count of decimals: 12345 with scale 2 is 123.45. Scales of 10 and above leave
    // the number undivided.
    const double volume = p.volume_scale < 10 ? p.total_volume / std::pow(10.0, p.volume_scale)
                                              : static_cast<double>(p.total_volume);
    d.total_volume = fixed_point_text(volume, 2);
    if (p.day >= 1 && p.day <= 31 && p.month >= 1 && p.month <= 12 && p.time_of_day >= 0) {
        const long minutes = std::lround(p.time_of_day * 1440.0);
        // The hour wraps at 24, so a time of day that rounds up to 1440 minutes shows as 0:00, not
        // 24:00.
        d.date_time = two_digits(p.day) + "." + two_digits(p.month) + "." + std::to_string(p.year) +
                      " " + std::to_string(minutes / 60 % 24) + ":" + two_digits(static_cast<int>(minutes % 60));
    } else {
        d.date_time = "-";
    }
    d.operating_hours = fixed_point_text(p.operating_time / 3600.0, 2);
    static constexpr text_id media[] = {text_id::medium_water, text_id::medium_water_steam,
                                        text_id::medium_self_stream, text_id::medium_oil};
    // The order of media is the order of the device's codes 0..3.
    if (p.medium < 4) d.medium = texts.text(media[p.medium]);
    return d;
}

} // namespace tavlar
