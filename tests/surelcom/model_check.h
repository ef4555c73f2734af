// Checks that an image slot decodes, through the decoding exports, to exactly
// the model the image generator built it from: parameters, serial,
// descriptors, every header and record, the event position and every event.
#pragma once
// Fields of the packed records are compared as values (unary +): gtest takes
// its arguments by reference, and a packed field may be misaligned.

#include "archive_gen.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace surel::test {

// Unpacks one packed-decimal byte: the high nibble counts tens and the low nibble units, so 0x59
// gives 5 * 10 + 9 = 59. Nibbles above 9 are not rejected; 0x1A gives 20, which then fails the
// comparison with the model.
inline uint8_t from_bcd(uint8_t b) { return uint8_t((b >> 4) * 10 + (b & 15)); }

// Compares one decoded header and its cells with the model's period, for whichever block type the
// archive uses. An empty optional means the header must be marked not valid, and nothing else in
// it is looked at. A failed ASSERT leaves this function only, so the caller's loop goes on to the
// next header.
template <class Block>
void expect_period(const std::optional<s5sim::period>& want, const Block& got, const char* archive,
                   std::size_t slot) {
    // All headers of all three archives pass through the same checks below, so a failure could not
    // be placed without this archive name and header number.
    SCOPED_TRACE(testing::Message() << archive << " archive, header " << slot);
    ASSERT_EQ(+got.valid, want ? 1 : 0);
    if (!want)
        return;
    EXPECT_EQ(+got.year, want->start.year);
    EXPECT_EQ(+got.month, want->start.month);
    // The block types differ in how fine their start time is. The test for the member is made at
    // compile time, so a block without a day or hour field still compiles and is compared on the
    // fields it has.
    if constexpr (requires { got.day; }) {
        EXPECT_EQ(+got.day, want->start.day);
    }
    if constexpr (requires { got.hour; }) {
        EXPECT_EQ(+got.hour, want->start.hour);
    }
    // Must be fatal: the loop below runs to the model's record count and indexes the decoded cells
    // with it.
    ASSERT_EQ(want->records.size(), std::size(got.cells));
    for (std::size_t j = 0; j < want->records.size(); ++j) {
        const auto& r = want->records[j];
        // An absent record has no model values to compare, so only its cleared present flag is
        // checked before the loop moves on.
        ASSERT_EQ(+got.cells[j].present, r ? 1 : 0) << "cell " << j;
        if (!r)
            continue;
        EXPECT_EQ(+got.cells[j].counter, r->counter) << "cell " << j;
        EXPECT_EQ(+got.cells[j].value, r->value) << "cell " << j;
        EXPECT_EQ(+got.cells[j].flags, r->flags) << "cell " << j;
    }
}

inline void expect_descriptor(const s5sim::archive& want, const archive_descriptor& got) {
    EXPECT_EQ(+got.count, want.count);
    EXPECT_EQ(+got.start_address, want.start_address);
    EXPECT_EQ(+got.units, want.units);
}

// Decodes in the order a caller needs: parameters and serial, then the descriptors, then the
// archives those descriptors size, then the events. A failed ASSERT returns to the calling test,
// which still gets to release the slot.
inline void expect_slot_matches_model(uint8_t slot, const s5sim::image_model& model) {
    device_params p{};
    uint8_t valid = 0;
    // Two results are checked for each export: the return value 1 says the slot was accepted,
    // while valid says whether its bytes could be decoded.
    ASSERT_EQ(s5statd3_getparams(slot, &p, &valid), 1);
    ASSERT_EQ(valid, 1);
    const s5sim::device_area& d = model.device;
    EXPECT_EQ(+p.total_volume, d.total_volume);
    EXPECT_EQ(+p.operating_time, d.operating_time);
    EXPECT_EQ(+p.volume_scale, d.volume_scale);
    EXPECT_EQ(+p.param_byte, d.param_byte);
    // The model keeps this value in tenths, so a raw 234 must come out as 23.4; the comparison
    // tolerates float rounding.
    EXPECT_FLOAT_EQ(+p.tenths_value, d.tenths_raw / 10.0f);
    EXPECT_EQ(+p.medium, d.medium);
    // The time is a fraction of a day in whole minutes: 18:00 is 1080 / 1440 = 0.75.
    EXPECT_DOUBLE_EQ(p.time_of_day, (d.now.hour * 60 + d.now.minute) / 1440.0);
    EXPECT_EQ(+p.day, d.now.day);
    EXPECT_EQ(+p.month, d.now.month);
    EXPECT_EQ(+p.year, d.now.year);
    int32_t serial = 0;
    ASSERT_EQ(s5statd3_getarc_serial(slot, &serial, &valid), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(serial, int32_t(d.serial));

    archive_descriptors descriptors{};
    uint8_t units = 0;
    ASSERT_EQ(s5statd3_getarcdescr(slot, &units, &descriptors, &valid), 1);
    ASSERT_EQ(valid, 1);
    EXPECT_EQ(units, model.memory_code);
    expect_descriptor(model.day, descriptors.day);
    expect_descriptor(model.hour, descriptors.hour);
    expect_descriptor(model.minute, descriptors.minute);

    // Each archive is delivered in blocks of the next larger period: days in month blocks, hours
    // in day blocks, minutes in hour blocks. s5statd3_fillarc gets bare pointers without sizes, so
    // the room comes from the descriptors just decoded.
    std::vector<month_block> months(descriptors.day.count);
    std::vector<day_block> days(descriptors.hour.count);
    std::vector<hour_block> hours(descriptors.minute.count);
    ASSERT_EQ(s5statd3_fillarc(slot, &descriptors, months.data(), days.data(), hours.data()), 1);
    for (std::size_t i = 0; i < months.size(); ++i)
        expect_period(model.day.headers[i], months[i], "day", i);
    for (std::size_t i = 0; i < days.size(); ++i)
        expect_period(model.hour.headers[i], days[i], "hour", i);
    for (std::size_t i = 0; i < hours.size(); ++i)
        expect_period(model.minute.headers[i], hours[i], "minute", i);

    // Record 0 is read first only to learn the event position. Without a service area the call
    // still succeeds but reports position 255 and no valid record.
    uint8_t position = 0, record[8];
    ASSERT_EQ(s5statd3_getarcrec_nest(slot, 0, &position, record, 8, &valid), 1);
    if (!model.service_area) {
        EXPECT_EQ(position, 255);
        EXPECT_EQ(valid, 0);
        return;
    }
    EXPECT_EQ(position, model.event_position);
    // Events are compared by their place in the ring, not by age, so index r means the same slot
    // in the model and in the image.
    for (int r = 0; r < s5sim::kEventSlots; ++r) {
        const auto& want = model.events[std::size_t(r)];
        ASSERT_EQ(s5statd3_getarcrec_nest(slot, uint16_t(r), &position, record, 8, &valid), 1);
        ASSERT_EQ(valid, want ? 1 : 0) << "event " << r;
        if (!want)
            continue;
        EXPECT_EQ(record[0], want->kind) << "event " << r;
        // Minute, hour, day and month are packed decimal, but the year is a plain binary offset
        // from 1972: 52 stands for 2024.
        EXPECT_EQ(from_bcd(record[1]), want->when.minute);
        EXPECT_EQ(from_bcd(record[2]), want->when.hour);
        EXPECT_EQ(from_bcd(record[3]), want->when.day);
        EXPECT_EQ(from_bcd(record[4]), want->when.month);
        EXPECT_EQ(record[5] + 1972, want->when.year);
        EXPECT_EQ(record[6], want->extra);
    }
}

} // namespace surel::test
