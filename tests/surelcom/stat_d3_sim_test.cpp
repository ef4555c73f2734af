// Simulator images decode exactly to the model they were generated from:
// parameters, descriptors, every header, every record and every event, for
// every memory size with and without the service area.
#include "archive_gen.h"
#include "stat_d3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surel::stat_d3;

namespace {

uint8_t from_bcd(uint8_t b) { return uint8_t((b >> 4) * 10 + (b & 15)); }

template <class Block>
void expect_period(const std::optional<s5sim::period>& want, const Block& got, int kind,
                   std::size_t slot) {
    SCOPED_TRACE(testing::Message() << "archive " << kind << " slot " << slot);
    ASSERT_EQ(got.valid, want ? 1 : 0);
    if (!want)
        return;
    EXPECT_EQ(got.year, want->start.year);
    EXPECT_EQ(got.month, want->start.month);
    if constexpr (requires { got.day; }) {
        EXPECT_EQ(got.day, want->start.day);
    }
    if constexpr (requires { got.hour; }) {
        EXPECT_EQ(got.hour, want->start.hour);
    }
    ASSERT_EQ(want->records.size(), std::size(got.cells));
    for (std::size_t j = 0; j < want->records.size(); ++j) {
        const auto& r = want->records[j];
        ASSERT_EQ(got.cells[j].present, r ? 1 : 0) << "cell " << j;
        if (!r)
            continue;
        EXPECT_EQ(got.cells[j].counter, r->counter) << "cell " << j;
        EXPECT_EQ(got.cells[j].value, r->value) << "cell " << j;
        EXPECT_EQ(got.cells[j].flags, r->flags) << "cell " << j;
    }
}

void expect_descriptor(const s5sim::archive& want, const archive_descriptor& got) {
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.start_address, want.start_address);
    EXPECT_EQ(got.units, want.units);
}

void expect_decodes_to_model(const s5sim::gen_options& options) {
    const s5sim::image_model model = s5sim::make_model(options);
    const std::vector<uint8_t> data = s5sim::render(model);
    const uint32_t blocks = options.memory_code * 1024u + (options.service_area ? 64 : 0);
    ASSERT_EQ(data.size(), blocks * 36u);
    const image_view image = make_image_view(data.data(), data.size(), blocks, options.memory_code,
                                             options.service_area);

    device_params p{};
    ASSERT_TRUE(decode_params(image, p));
    const s5sim::device_area& d = model.device;
    EXPECT_EQ(p.total_volume, d.total_volume);
    EXPECT_EQ(p.operating_time, d.operating_time);
    EXPECT_EQ(p.volume_scale, d.volume_scale);
    EXPECT_EQ(p.param_byte, d.param_byte);
    EXPECT_FLOAT_EQ(p.tenths_value, d.tenths_raw / 10.0f);
    EXPECT_EQ(p.medium, d.medium);
    EXPECT_DOUBLE_EQ(p.time_of_day, (d.now.hour * 60 + d.now.minute) / 1440.0);
    EXPECT_EQ(p.day, d.now.day);
    EXPECT_EQ(p.month, d.now.month);
    EXPECT_EQ(p.year, d.now.year);
    int32_t serial = 0;
    ASSERT_TRUE(decode_arc_serial(image, serial));
    EXPECT_EQ(serial, int32_t(d.serial));

    archive_descriptors descriptors{};
    uint8_t units = 0;
    ASSERT_TRUE(decode_descriptors(image, units, descriptors));
    EXPECT_EQ(units, options.memory_code);
    expect_descriptor(model.day, descriptors.day);
    expect_descriptor(model.hour, descriptors.hour);
    expect_descriptor(model.minute, descriptors.minute);

    std::vector<month_block> months(descriptors.day.count);
    std::vector<day_block> days(descriptors.hour.count);
    std::vector<hour_block> hours(descriptors.minute.count);
    fill_archives(image, descriptors, months.data(), days.data(), hours.data());
    for (std::size_t i = 0; i < months.size(); ++i)
        expect_period(model.day.headers[i], months[i], 2, i);
    for (std::size_t i = 0; i < days.size(); ++i)
        expect_period(model.hour.headers[i], days[i], 1, i);
    for (std::size_t i = 0; i < hours.size(); ++i)
        expect_period(model.minute.headers[i], hours[i], 0, i);

    if (!options.service_area) {
        EXPECT_EQ(event_position(image), kNoPosition);
        return;
    }
    EXPECT_EQ(event_position(image), model.event_position);
    for (int r = 0; r < s5sim::kEventSlots; ++r) {
        uint8_t record[8];
        const auto& want = model.events[std::size_t(r)];
        ASSERT_EQ(read_event(image, uint16_t(r), record), want.has_value()) << "event " << r;
        if (!want)
            continue;
        EXPECT_EQ(record[0], want->kind);
        EXPECT_EQ(from_bcd(record[1]), want->when.minute);
        EXPECT_EQ(from_bcd(record[2]), want->when.hour);
        EXPECT_EQ(from_bcd(record[3]), want->when.day);
        EXPECT_EQ(from_bcd(record[4]), want->when.month);
        EXPECT_EQ(record[5] + 1972, want->when.year);
    }
}

struct sim_case {
    uint8_t memory_code;
    bool service_area;
    uint16_t months, days;
    bool full;
    uint32_t seed;
};

class StatD3Sim : public testing::TestWithParam<sim_case> {};

TEST_P(StatD3Sim, DecodesExactlyToTheModel) {
    const sim_case c = GetParam();
    s5sim::gen_options o;
    o.memory_code = c.memory_code;
    o.service_area = c.service_area;
    o.months = c.months;
    o.days = c.days;
    o.full = c.full;
    o.seed = c.seed;
    o.day_units = c.seed % 2 ? 4 : 0;
    o.serial = 100000 + c.seed;
    expect_decodes_to_model(o);
}

INSTANTIATE_TEST_SUITE_P(MemorySizes, StatD3Sim,
                         testing::Values(sim_case{1, true, 12, 31, false, 1},
                                         sim_case{1, false, 6, 40, true, 2},
                                         sim_case{2, true, 24, 93, true, 3},
                                         sim_case{2, false, 13, 62, false, 4},
                                         sim_case{3, true, 36, 120, false, 5},
                                         sim_case{3, false, 12, 200, true, 6},
                                         sim_case{4, true, 48, 186, true, 7},
                                         sim_case{4, false, 24, 300, false, 8}),
                         [](const testing::TestParamInfo<sim_case>& info) {
                             return "code" + std::to_string(info.param.memory_code) +
                                    (info.param.service_area ? "_service" : "_plain") +
                                    (info.param.full ? "_full" : "_young");
                         });

} // namespace
