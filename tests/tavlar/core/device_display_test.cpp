/*
 * Passes raw device parameters to device_display_values and compares the finished texts of the
 * parameters page in both languages.
 */
#include "device_display.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

device_params params(std::int32_t volume, std::uint8_t scale, double time_of_day, int day, int month,
                     std::uint8_t medium) {
    device_params p{};
    p.total_volume = volume;
    // In seconds this is 1000.5 hours, the operating time expected in every case.
    p.operating_time = 3601800;
    p.volume_scale = scale;
    p.medium = medium;
    p.time_of_day = time_of_day;
    p.day = static_cast<std::uint16_t>(day);
    p.month = static_cast<std::uint16_t>(month);
    p.year = 2008;
    return p;
}

TEST(DeviceDisplay, ParametersPageTexts) {
    // Scale 3 turns 123456789 into 123456.79, while 10 and 12 leave the number unscaled. A
    // negative time, day 0 or month 13 turns the whole date text into a dash, and the media 4 and
    // 9 give an empty text. Hours aren't padded: five minutes past midnight is 0:05.
    struct {
        device_params p;
        language lang;
        const char* volume;
        const char* date_time;
        const char* medium;
    } cases[] = {
        {params(123456789, 3, (13 * 60 + 27) / 1440.0, 15, 3, 1), language::russian, "123456.79",
         "15.03.2008 13:27", "Вода/пар"},
        {params(123456789, 10, 5 / 1440.0, 1, 12, 3), language::english, "123456789.00", "01.12.2008 0:05", "Oil"},
        {params(123456789, 12, 0.5, 31, 1, 0), language::english, "123456789.00", "31.01.2008 12:00", "Water"},
        {params(-5, 0, -1.0, 15, 3, 2), language::english, "-5.00", "-", "Self stream"},
        {params(7, 1, 0.5, 0, 3, 4), language::english, "0.70", "-", ""},
        {params(7, 1, 0.5, 15, 13, 9), language::english, "0.70", "-", ""},
    };
    for (const auto& c : cases) {
        const device_display d = device_display_values(c.p, builtin_texts(c.lang));
        EXPECT_EQ(d.total_volume, c.volume);
        EXPECT_EQ(d.date_time, c.date_time);
        EXPECT_EQ(d.medium, c.medium);
        EXPECT_EQ(d.operating_hours, "1000.50");
    }
}

} // namespace
} // namespace tavlar
