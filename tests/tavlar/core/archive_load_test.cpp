#include "archive_gen.h"
#include "archive_load.h"
#include "image_slot.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

using bytes = std::vector<std::uint8_t>;

// The model read through a real library slot holding the image.
loaded_archive load(const bytes& image, std::uint8_t code, std::uint8_t service) {
    const std::uint8_t slot = surel::test::image_slot(image, code, service);
    loaded_archive a = load_archive(slot);
    s5_free_data(slot);
    return a;
}

std::vector<text_id> texts_of(const loaded_archive& a) {
    std::vector<text_id> out;
    for (const auto& m : a.messages) out.push_back(m.text);
    return out;
}

TEST(ArchiveLoad, ReadsAGeneratedImageThroughTheLibrary) {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.months = 2;
    o.days = 3;
    o.seed = 4;
    o.serial = 4321;
    const s5sim::image_model m = s5sim::make_model(o);
    const loaded_archive a = load(s5sim::render(m), 1, 1);
    EXPECT_TRUE(a.messages.empty());
    EXPECT_TRUE(a.params_ok);
    EXPECT_TRUE(a.model_ok);
    EXPECT_EQ(a.serial, 4321);
    EXPECT_EQ(a.params.volume_scale, m.device.volume_scale);
    EXPECT_EQ(a.archive.block_count(archive_kind::hour), 3u);
    EXPECT_TRUE(a.archive.mass_units(archive_kind::minute)); // the generator's default
    std::size_t events = 0;
    for (const auto& e : m.events) events += e && e->kind != 5;
    EXPECT_EQ(a.events.size(), events);
    // Sorted: every valid block starts after the one before it.
    const auto& days = a.archive.days();
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (days[i - 1].valid) {
            EXPECT_LT(block_start(days[i - 1]), block_start(days[i]));
        }
    }
}

TEST(ArchiveLoad, DamagedPartsGiveTheirMessages) {
    s5sim::image_builder b(1, false); // no service area: no event ring
    b.put_group(128, bytes{0, 0, 0, 1, 0, 0});
    b.put_group(135, bytes{0, 0, 0, 1, 0, 0});
    b.put_group(142, bytes{0, 0, 0, 1, 0, 0});
    bytes image = b.blocks();
    image[3 + 10] ^= 1; // scale group of block 0 no longer sums to 255
    const loaded_archive a = load(image, 1, 0);
    EXPECT_FALSE(a.params_ok);
    EXPECT_TRUE(a.model_ok);
    EXPECT_EQ(a.serial, -1);
    // The missing ring is a note, not an error: the image has no service area.
    EXPECT_EQ(texts_of(a), (std::vector<text_id>{text_id::msg_params_checksum, text_id::msg_no_event_ring}));
    EXPECT_EQ(a.messages[0].caption, "ERROR !");
    EXPECT_FALSE(a.messages[0].note);
    EXPECT_EQ(a.messages[1].caption, "!");
    EXPECT_TRUE(a.messages[1].note);

    // With a service area whose ring position is damaged the ring is an error.
    s5sim::image_builder ring(1, true);
    for (const uint32_t group : {128u, 135u, 142u}) ring.put_group(group, bytes{0, 0, 0, 1, 0, 0});
    const loaded_archive damaged_ring = load(ring.blocks(), 1, 1);
    EXPECT_TRUE(damaged_ring.model_ok);
    ASSERT_FALSE(damaged_ring.messages.empty());
    EXPECT_EQ(damaged_ring.messages.back().text, text_id::msg_checksum_2);
    EXPECT_EQ(damaged_ring.messages.back().caption, "ERROR");
    EXPECT_FALSE(damaged_ring.messages.back().note);

    s5sim::image_builder broken(1, true);
    broken.put_group(128, bytes{0, 0, 0, 1, 0, 0});
    broken.put(135, bytes{1, 2, 3}); // descriptor 2 damaged
    const loaded_archive b2 = load(broken.blocks(), 1, 1);
    EXPECT_FALSE(b2.model_ok);
    ASSERT_EQ(b2.messages.size(), 2u);
    EXPECT_EQ(b2.messages[1].text, text_id::msg_checksum_1);
    EXPECT_EQ(b2.messages[1].caption, "Error");
}

} // namespace
} // namespace tavlar
