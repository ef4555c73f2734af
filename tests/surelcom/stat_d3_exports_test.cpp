// The decoding exports look the slot up and decode its image: wrong slots are
// refused without touching the outputs, slots without data decode as "not valid".
// Fields of the packed records are compared as values (unary +): gtest takes
// its arguments by reference, and a packed field may be misaligned.
#include "archive_gen.h"
#include "session.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Remembers each slot a test takes and releases it afterwards. The slot table is shared by the
// process, and TearDown runs even when a fatal assertion ends the test early.
class StatD3Exports : public testing::Test {
protected:
    std::vector<uint8_t> held;
    void TearDown() override {
        for (uint8_t slot : held)
            s5_free_data(slot);
    }
    // Loads an image into a new slot through the public export. The length goes in as the index of
    // the last byte, and the block count follows from 36 bytes per block.
    uint8_t forced(const std::vector<uint8_t>& image, uint8_t code, uint8_t service) {
        uint8_t slot = 200;
        EXPECT_EQ(s5_force_archive_arr(5, &slot, image.data(), int32_t(image.size() - 1),
                                       int32_t(image.size() / 36), code, service),
                  0);
        held.push_back(slot);
        return slot;
    }
};

// Tries four kinds of wrong slot: two numbers outside the table, a slot that holds a reply and one
// that has been released.
TEST_F(StatD3Exports, RefuseSlotsThatHoldNoMeterImage) {
    uint8_t reply = 200;
    // Calling the session layer directly reserves a slot of a chosen kind without running an
    // exchange.
    ASSERT_EQ(surel::session::start_prologue(5, surel::session::slot_kind::reply,
                                             surel::session::rules::force_archive_arr, reply),
              0);
    held.push_back(reply);
    uint8_t free_slot = 200;
    // Taken and released again, so the number is within the table but nothing is behind it. The
    // reply slot is still held, so the two numbers differ.
    ASSERT_EQ(surel::session::start_prologue(5, surel::session::slot_kind::image,
                                             surel::session::rules::force_archive_arr, free_slot),
              0);
    s5_free_data(free_slot);

    for (uint8_t slot : {uint8_t(101), uint8_t(255), reply, free_slot}) {
        device_params p;
        // The fill pattern shows up as 0xABAB in the two-byte year if the record was not written.
        std::memset(&p, 0xAB, sizeof p);
        archive_descriptors d{};
        uint8_t valid = 7, units = 7, position = 7, record[8] = {7};
        int32_t serial = 0;
        EXPECT_EQ(s5statd3_getparams(slot, &p, &valid), 0) << int(slot);
        EXPECT_EQ(s5statd3_getarcdescr(slot, &units, &d, &valid), 0);
        // Null output pointers are fine here because the slot is refused before anything is
        // stored.
        EXPECT_EQ(s5statd3_fillarc(slot, &d, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(s5statd3_getarcrec_nest(slot, 0, &position, record, 8, &valid), 0);
        EXPECT_EQ(s5statd3_getarc_serial(slot, &serial, &valid), 0);
        // The serial is the exception among the outputs: it is set to -1 even when the slot is
        // refused.
        EXPECT_EQ(serial, -1);
        EXPECT_EQ(valid, 7);
        EXPECT_EQ(units, 7);
        EXPECT_EQ(position, 7);
        EXPECT_EQ(+p.year, 0xABAB);
    }
}

// Separates the two kinds of failure: the slot is accepted, so the calls return 1, but its content
// is reported as not valid.
TEST_F(StatD3Exports, SlotWithoutDataDecodesAsNotValid) {
    // What a failed file load leaves behind: an image slot with no bytes.
    uint8_t slot = 200;
    ASSERT_EQ(surel::session::start_prologue(5, surel::session::slot_kind::image,
                                             surel::session::rules::force_archive_arr, slot),
              0);
    held.push_back(slot);
    // The slot claims 4160 blocks and a service area while holding no bytes, so a decoder that
    // trusted the claim would read past the end of empty data.
    surel::session::slot_at(slot).block_count = 4160;
    surel::session::slot_at(slot).service_area = 1;
    device_params p{};
    // One header per archive to begin with, matching the single block of each type supplied below.
    archive_descriptors d{{1, 256, 0}, {1, 512, 0}, {1, 1024, 0}};
    month_block m{};
    day_block dd{};
    hour_block h{};
    uint8_t valid = 7, units = 0, position = 0, record[8];
    int32_t serial = 0;
    EXPECT_EQ(s5statd3_getparams(slot, &p, &valid), 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(s5statd3_getarc_serial(slot, &serial, &valid), 1);
    EXPECT_EQ(serial, -1);
    EXPECT_EQ(s5statd3_getarcdescr(slot, &units, &d, &valid), 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(s5statd3_fillarc(slot, &d, &m, &dd, &h), 1);
    // All three blocks must remain unmarked, since no header could be read.
    EXPECT_EQ(m.valid + dd.valid + h.valid, 0);
    EXPECT_EQ(s5statd3_getarcrec_nest(slot, 0, &position, record, 8, &valid), 1);
    EXPECT_EQ(position, 255);
    EXPECT_EQ(valid, 0);
}

// Checks that the slot's own memory code and service flag reach the decoders. It needs the
// generated model to hold an event at its event position, because that entry is dereferenced
// below.
TEST_F(StatD3Exports, PassTheSlotsMemorySizeAndServiceAreaToTheDecoders) {
    s5sim::gen_options o;
    o.memory_code = 2;
    o.months = 6;
    o.days = 20;
    const s5sim::image_model model = s5sim::make_model(o);
    const std::vector<uint8_t> image = s5sim::render(model);

    const uint8_t slot = forced(image, 2, 1);
    uint8_t valid = 0, units = 0, position = 0, record[8];
    archive_descriptors d{};
    ASSERT_EQ(s5statd3_getarcdescr(slot, &units, &d, &valid), 1);
    EXPECT_EQ(valid, 1);
    // The 2 given when the slot was filled comes back as the units.
    EXPECT_EQ(units, 2);
    EXPECT_EQ(+d.hour.count, 20);
    // Sized from the decoded counts, because the fill call receives no sizes.
    std::vector<month_block> months(d.day.count);
    std::vector<day_block> days(d.hour.count);
    std::vector<hour_block> hours(d.minute.count);
    ASSERT_EQ(s5statd3_fillarc(slot, &d, months.data(), days.data(), hours.data()), 1);
    // Only the valid flags are compared here; an empty model header must decode as not valid.
    for (std::size_t i = 0; i < days.size(); ++i)
        EXPECT_EQ(+days[i].valid, model.hour.headers[i] ? 1 : 0);
    // Asks for the record at the event position itself, so the position and the event's kind are
    // checked in one call.
    ASSERT_EQ(s5statd3_getarcrec_nest(slot, model.event_position, &position, record, 8, &valid), 1);
    EXPECT_EQ(position, model.event_position);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(record[0], model.events[model.event_position]->kind);

    // The same bytes claimed as an image without service area have no event ring.
    const uint8_t plain = forced(image, 2, 0);
    // The call still returns 1, since the slot does hold an image; the missing service area shows
    // only in position 255 and the cleared valid flag.
    ASSERT_EQ(s5statd3_getarcrec_nest(plain, model.event_position, &position, record, 8, &valid), 1);
    EXPECT_EQ(position, 255);
    EXPECT_EQ(valid, 0);
}

} // namespace
