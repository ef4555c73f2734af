// Image decoders on hand-made images: group checks, partial writes, BCD
// fields and reads that would leave the image.
// Fields of the packed records are compared as values (unary +): gtest takes
// its arguments by reference, and a packed field may be misaligned.
#include "archive_gen.h"
#include "stat_d3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace surel::stat_d3;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> list) { return list; }

// An image with an intact block 0 and block 4 around whatever a case stores.
struct test_image {
    // One memory unit plus the service area: 1024 + 64 = 1088 blocks. Addresses given to the
    // builder count only the 32 data bytes of each 36-byte block, so address 41 is byte 9 of block
    // 1.
    s5sim::image_builder builder{1, true};
    // Holds the bytes that a view points into. A test may damage them after view() and the decoder
    // sees the damage through the same view.
    std::vector<uint8_t> data;

    // put_group adds the check byte that brings the group's sum to 255, while put stores the bytes
    // as given. Multi-byte numbers are little-endian, so 0x10, 0x27 is 0x2710 = 10000.
    test_image() {
        builder.put_group(0, bytes({0x10, 0x27, 0, 0}));    // volume 10000
        builder.put_group(5, bytes({0x10, 0x0E, 0, 0}));    // 3600 s
        builder.put_group(10, bytes({3}));                  // scale
        builder.put_group(12, bytes({0x5A}));               // parameter byte
        builder.put_group(18, bytes({0xD7, 0}));            // 21.5
        builder.put_group(21, bytes({0x30, 0x12, 0x15, 0x06})); // 12:30, 15 June
        builder.put_group(26, bytes({2}));                  // medium
        builder.put_group(28, bytes({0x10, 0x27, 0x00}));   // serial 10000
        // Years are stored as an offset from 1972, so 36 gives 2008. The byte belongs to no
        // checked group, hence put and not put_group.
        builder.put(41, bytes({36}));                       // 2008
    }
    // Renders the builder again on every call, with fresh block checks. Damage to a block check
    // must therefore be made in data after this call, and damage to a group in the builder before
    // it. The image must outlive the view.
    image_view view(uint8_t memory_code = 1, uint8_t service = 1) {
        data = builder.blocks();
        return make_image_view(data.data(), data.size(), uint32_t(data.size() / 36), memory_code,
                               service);
    }
};

// A record filled with a marker so that tests see which fields were written.
template <class T> T marked() {
    // Filling the object with memset is only valid for plain records without constructors or
    // pointers to maintain, such as the packed ones decoded here.
    T value;
    std::memset(&value, 0xAB, sizeof value);
    return value;
}

// Compares every byte, so a write to any field shows up unless the value written happens to
// consist of 0xAB bytes itself.
template <class T> bool untouched(const T& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    for (std::size_t i = 0; i < sizeof value; ++i)
        if (p[i] != 0xAB)
            return false;
    return true;
}

TEST(StatD3Params, DecodesEveryGroupOfAnIntactBlock) {
    test_image image;
    auto p = marked<device_params>();
    EXPECT_TRUE(decode_params(image.view(), p));
    EXPECT_EQ(+p.total_volume, 10000);
    EXPECT_EQ(+p.operating_time, 3600);
    EXPECT_EQ(+p.volume_scale, 3);
    EXPECT_EQ(+p.param_byte, 0x5A);
    EXPECT_FLOAT_EQ(+p.tenths_value, 21.5f);
    EXPECT_EQ(+p.medium, 2);
    // Times are fractions of a day: 12:30 is 750 minutes of 1440, about 0.5208.
    EXPECT_DOUBLE_EQ(p.time_of_day, (12 * 60 + 30) / 1440.0);
    EXPECT_EQ(+p.day, 15);
    EXPECT_EQ(+p.month, 6);
    EXPECT_EQ(+p.year, 2008);
}

TEST(StatD3Params, BadBlockCheckWritesNothing) {
    test_image image;
    auto view = image.view();
    // Done after view(), because rendering again would compute a matching check. The view still
    // points at these bytes.
    image.data[35] = uint8_t(image.data[35] - 1); // block 0 now sums to 254
    auto p = marked<device_params>();
    EXPECT_FALSE(decode_params(view, p));
    EXPECT_TRUE(untouched(p));
}

TEST(StatD3Params, FailedGroupStopsDecodingAfterEarlierFields) {
    test_image image;
    image.builder.put(10, bytes({3, 0})); // scale group sums to 3; the block check still holds
    auto p = marked<device_params>();
    EXPECT_FALSE(decode_params(image.view(), p));
    EXPECT_EQ(+p.total_volume, 10000);
    EXPECT_EQ(+p.operating_time, 3600);
    // The year is expected although a group failed, so it has to be stored before the scale group
    // is checked.
    EXPECT_EQ(+p.year, 2008);
    // Builds the expected record from the marker plus the three fields that may be written. The
    // memcmp below then proves that no other byte changed.
    device_params rest = marked<device_params>();
    rest.total_volume = p.total_volume;
    rest.operating_time = p.operating_time;
    rest.year = p.year;
    EXPECT_EQ(std::memcmp(&rest, &p, sizeof p), 0) << "scale and later fields must stay untouched";
}

TEST(StatD3Params, DateGroupIsWrittenBeforeItsCheck) {
    test_image image;
    // The four bytes sum to 0x5D = 93, so the right check byte would be 0xA2 = 162, which brings
    // the sum to 255.
    image.builder.put(21, bytes({0x30, 0x12, 0x15, 0x06, 0x00})); // wrong check byte
    auto p = marked<device_params>();
    EXPECT_FALSE(decode_params(image.view(), p));
    EXPECT_DOUBLE_EQ(p.time_of_day, (12 * 60 + 30) / 1440.0);
    EXPECT_EQ(+p.day, 15);
    EXPECT_EQ(+p.month, 6);
    // The medium group follows the date group, so decoding stops before reaching it and the marker
    // remains.
    EXPECT_EQ(+p.medium, 0xAB);
}

TEST(StatD3Params, TimeDateAndMediumFields) {
    struct row {
        uint8_t minute, hour, day, month, medium;
        double time;
        uint16_t want_day, want_month;
        uint8_t want_medium;
    };
    // Inputs are BCD. A time out of range gives -1 without failing the decode, and the date is
    // still taken. In the fourth row 0xD9 loses its two top bits and becomes 0x19, day 19, while
    // 0x32 loses bit 5 and becomes 0x12, month 12.
    const row rows[] = {
        {0x75, 0x10, 0x01, 0x01, 0, -1.0, 1, 1, 0},                 // minute 75
        {0x00, 0x24, 0x01, 0x01, 0, -1.0, 1, 1, 0},                 // hour 24
        {0x59, 0x23, 0x01, 0x01, 3, 1439 / 1440.0, 1, 1, 3},        // 23:59
        {0x00, 0x00, 0xD9, 0x32, 1, 0.0, 19, 12, 1},                // high bits ignored
        {0x00, 0x00, 0x01, 0x01, 5, 0.0, 1, 1, 0},                  // unknown medium
    };
    for (const row& r : rows) {
        test_image image;
        image.builder.put_group(21, bytes({r.minute, r.hour, r.day, r.month}));
        image.builder.put_group(26, bytes({r.medium}));
        auto p = marked<device_params>();
        EXPECT_TRUE(decode_params(image.view(), p)) << int(r.minute);
        EXPECT_DOUBLE_EQ(+p.time_of_day, r.time) << int(r.minute);
        EXPECT_EQ(+p.day, r.want_day);
        EXPECT_EQ(+p.month, r.want_month);
        EXPECT_EQ(+p.medium, r.want_medium);
    }
}

TEST(StatD3Params, ImageShorterThanTheYearByteIsNotValid) {
    test_image image;
    // Called only to fill image.data; the views below are made by hand with other limits.
    image.view();
    auto p = marked<device_params>();
    // Only block 0 exists: the year byte (block 1) is out of reach.
    EXPECT_FALSE(decode_params(make_image_view(image.data.data(), image.data.size(), 1, 1, 1), p));
    EXPECT_TRUE(untouched(p));
    // One byte short of a 36-byte block although the block count claims one. The byte size has to
    // limit the reads as well as the count, and so does the null image in the next case.
    EXPECT_FALSE(decode_params(make_image_view(image.data.data(), 35, 1, 1, 1), p));
    EXPECT_FALSE(decode_params(make_image_view(nullptr, 0, 1088, 1, 1), p));
}

TEST(StatD3Serial, DecodesTheSerialGroupAlone) {
    test_image image;
    int32_t serial = 0;
    EXPECT_TRUE(decode_arc_serial(image.view(), serial));
    EXPECT_EQ(serial, 10000);

    // 0x10 + 0x27 + 0xC7 is 254, one short of 255.
    image.builder.put(28, bytes({0x10, 0x27, 0x00, 0xC7}));
    EXPECT_FALSE(decode_arc_serial(image.view(), serial));
    // On failure the serial is overwritten with -1, unlike the fields of decode_params, which keep
    // their previous contents.
    EXPECT_EQ(serial, -1);
}

// Descriptor groups at 128 + 7i: count, 24-bit start, units.
void put_descriptor(s5sim::image_builder& b, int i, uint16_t count, uint32_t start, uint8_t units) {
    // Six data bytes and a check byte make the stride of 7, so the three groups start at 128, 135
    // and 142 and all lie in block 4. A start of 3328 is 0x0D00 and is stored as 00 0D 00.
    b.put_group(128 + 7 * i, bytes({uint8_t(count), uint8_t(count >> 8), uint8_t(start),
                                    uint8_t(start >> 8), uint8_t(start >> 16), units}));
}

TEST(StatD3Descriptors, DecodesMemoryUnitsAndThreeGroups) {
    test_image image;
    put_descriptor(image.builder, 0, 12, 256, 0);
    put_descriptor(image.builder, 1, 62, 3328, 0);
    put_descriptor(image.builder, 2, 34, 15728, 4);
    auto d = marked<archive_descriptors>();
    uint8_t units = 0;
    EXPECT_TRUE(decode_descriptors(image.view(), units, d));
    EXPECT_EQ(units, 1);
    EXPECT_EQ(+d.day.count, 12);
    EXPECT_EQ(+d.day.start_address, 256u);
    EXPECT_EQ(+d.hour.count, 62);
    EXPECT_EQ(+d.hour.start_address, 3328u);
    EXPECT_EQ(+d.minute.count, 34);
    EXPECT_EQ(+d.minute.start_address, 15728u);
    EXPECT_EQ(+d.minute.units, 4);
}

TEST(StatD3Descriptors, FailedGroupLeavesLaterDescriptorsUntouched) {
    test_image image;
    put_descriptor(image.builder, 0, 12, 256, 0);
    // These bytes sum to 28 instead of 255. They are stored through the builder, so the check of
    // block 4 still holds and only the group fails.
    image.builder.put(135, bytes({1, 2, 3, 4, 5, 6, 7})); // group 2 fails
    // This group is intact, so finding it untouched below shows that decoding stops at the first
    // bad group instead of skipping it.
    put_descriptor(image.builder, 2, 34, 15728, 4);
    auto d = marked<archive_descriptors>();
    uint8_t units = 0;
    EXPECT_FALSE(decode_descriptors(image.view(), units, d));
    EXPECT_EQ(+d.day.count, 12);
    EXPECT_TRUE(untouched(d.hour));
    EXPECT_TRUE(untouched(d.minute));
}

TEST(StatD3Descriptors, BrokenOrMissingBlockFourWritesNothing) {
    test_image image;
    put_descriptor(image.builder, 0, 12, 256, 0);
    auto view = image.view();
    // Flips a bit in the last byte of block 4, at offset 179 of the raw image, after rendering so
    // that the block check no longer matches.
    image.data[4 * 36 + 35] ^= 1;
    auto d = marked<archive_descriptors>();
    uint8_t units = 0xAB;
    EXPECT_FALSE(decode_descriptors(view, units, d));
    EXPECT_EQ(units, 0xAB);
    EXPECT_TRUE(untouched(d));
    EXPECT_FALSE(decode_descriptors(make_image_view(image.data.data(), image.data.size(), 4, 1, 1),
                                    units, d));
}

TEST(StatD3Fill, DayHeaderGivesDateAndReadsItsThirtyOneRecords) {
    test_image image;
    // A header is year offset, BCD month, two more bytes and a 24-bit record start, then the check
    // byte: 36 is 2008, 0x12 is December and 00 02 00 is 0x000200 = 512.
    image.builder.put_group(256, bytes({36, 0x12, 0, 0, 0x00, 0x02, 0x00})); // records at 512
    // Each record takes 8 bytes with its check, so the 31 records fill addresses 512 to 759. The
    // first four bytes are the counter: j, 1, 0, 0 gives 256 + j. Then come the value 0x1234 and
    // the flags 0x80.
    for (int j = 0; j < 31; ++j)
        image.builder.put_group(512 + 8 * j, bytes({uint8_t(j), 1, 0, 0, 0x34, 0x12, 0x80}));
    // Must follow the loop, which would otherwise store a good record 5 over it.
    image.builder.put(512 + 8 * 5, std::vector<uint8_t>(8, 0)); // sums to 0: not present
    // Each descriptor is count, start address and units. Only the day archive has a header here,
    // so the other two outputs may be null.
    archive_descriptors d{{1, 256, 0}, {0, 0, 0}, {0, 0, 0}};
    auto month = marked<month_block>();
    fill_archives(image.view(), d, &month, nullptr, nullptr);
    EXPECT_EQ(+month.valid, 1);
    EXPECT_EQ(+month.year, 2008);
    EXPECT_EQ(+month.month, 12);
    for (int j = 0; j < 31; ++j) {
        if (j == 5) {
            EXPECT_EQ(+month.cells[j].present, 0);
            EXPECT_EQ(+month.cells[j].counter, int32_t(0xABABABAB)) << "a failed cell keeps its memory";
            continue;
        }
        EXPECT_EQ(+month.cells[j].present, 1) << j;
        EXPECT_EQ(month.cells[j].counter, 256 + j);
        EXPECT_EQ(+month.cells[j].value, 0x1234);
        EXPECT_EQ(+month.cells[j].flags, 0x80);
    }
}

TEST(StatD3Fill, BadHeaderIsSkippedAndTheNextOneDecoded) {
    test_image image;
    // Headers are 8 bytes apart, so this one at 1000 is the first and the one at 1008 the second.
    // Its bytes sum to 62, not 255.
    image.builder.put(1000, bytes({36, 0x11, 0x05, 0, 0, 0x04, 0, 0})); // fails its check
    image.builder.put_group(1008, bytes({36, 0x11, 0x06, 0, 0x00, 0x04, 0x00}));
    archive_descriptors d{{0, 0, 0}, {2, 1000, 0}, {0, 0, 0}};
    day_block days[2];
    std::memset(days, 0xAB, sizeof days);
    fill_archives(image.view(), d, nullptr, days, nullptr);
    EXPECT_EQ(+days[0].valid, 0);
    // The valid flag is the one field written for a skipped header. Putting the marker back lets
    // untouched() check the rest of the record.
    days[0].valid = 0xAB;
    EXPECT_TRUE(untouched(days[0]));
    EXPECT_EQ(+days[1].valid, 1);
    EXPECT_EQ(+days[1].day, 6);
    EXPECT_EQ(+days[1].month, 11);
    EXPECT_EQ(+days[1].cells[0].present, 0) << "erased flash fails the record check";
}

TEST(StatD3Fill, AddressesOutsideTheImageAreNotValid) {
    test_image image;
    // 1088 blocks of 32 data bytes end at 34816 = 0x8800. The header below points at end - 16 =
    // 0x87F0, which leaves room for two 8-byte records; the third would start at end itself.
    const uint32_t end = 1088 * 32; // first address past the image
    // Header inside whose records run past the end: the first fit, the rest do not.
    image.builder.put_group(2000, bytes({36, 1, 1, 5, uint8_t(end - 16), uint8_t((end - 16) >> 8),
                                         uint8_t((end - 16) >> 16)}));
    image.builder.put_group(end - 16, bytes({1, 0, 0, 0, 0, 0, 0}));
    image.builder.put_group(end - 8, bytes({2, 0, 0, 0, 0, 0, 0}));
    // Header pointing at the largest 24-bit address.
    image.builder.put_group(2008, bytes({36, 1, 1, 6, 0xFF, 0xFF, 0xFF}));
    // The first month header sits at 0xFFFFF8 and the second at 0x1000000, which no longer fits in
    // 24 bits. Both lie outside the image, so the address must neither wrap nor be read.
    archive_descriptors d{{2, 0xFFFFF8, 0}, {0, 0, 0}, {2, 2000, 0}};
    month_block months[2];
    hour_block hours[2];
    fill_archives(image.view(), d, months, nullptr, hours);
    EXPECT_EQ(+months[0].valid, 0);
    EXPECT_EQ(+months[1].valid, 0);
    ASSERT_EQ(+hours[0].valid, 1);
    EXPECT_EQ(+hours[0].cells[0].present, 1);
    EXPECT_EQ(+hours[0].cells[1].present, 1);
    for (int j = 2; j < 60; ++j)
        EXPECT_EQ(+hours[0].cells[j].present, 0) << j;
    // A header is valid by its own check, even when none of its records can be read.
    ASSERT_EQ(+hours[1].valid, 1);
    for (const arc_cell& c : hours[1].cells)
        EXPECT_EQ(+c.present, 0);
}

TEST(StatD3Events, PositionBytes) {
    struct row {
        uint8_t p, q, want;
    };
    // The pair must sum to 255 and the position must be a ring index, 0 to 246. So 10 with 245 is
    // accepted, 10 with 244 fails the sum, and 247 with 8 has a right sum but is past the ring. A
    // refused pair gives 255.
    for (const row r : {row{10, 245, 10}, row{247, 8, 255}, row{10, 244, 255}, row{246, 9, 246}}) {
        test_image image;
        image.builder.put(1087 * 32 + 30, bytes({r.p, r.q}));
        EXPECT_EQ(event_position(image.view()), r.want) << int(r.p) << "," << int(r.q);
    }
}

TEST(StatD3Events, RingPlacementFirstAndLastRecord) {
    test_image image;
    image.builder.put_group(1026 * 32, bytes({1, 0x15, 0x10, 0x01, 0x02, 36, 0}));
    // The ring starts at 1026 * 32 = 32832 with 8 bytes per record, so this address, 34800, is
    // index (34800 - 32832) / 8 = 246. The next 8 bytes end with the position pair.
    image.builder.put_group(1087 * 32 + 16, bytes({2, 0x45, 0x11, 0x03, 0x04, 37, 0}));
    auto view = image.view();
    uint8_t record[8] = {};
    EXPECT_TRUE(read_event(view, 0, record));
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[1], 0x15);
    EXPECT_TRUE(read_event(view, 246, record));
    EXPECT_EQ(record[0], 2);
    EXPECT_EQ(record[5], 37);
    EXPECT_FALSE(read_event(view, 1, record)) << "erased flash";
}

TEST(StatD3Events, ImagesWithoutServiceAreaOrTooShortHaveNoEvents) {
    s5sim::image_builder plain(2, false);
    auto data = plain.blocks();
    uint8_t record[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    auto view = make_image_view(data.data(), data.size(), 2048, 2, 0);
    EXPECT_EQ(event_position(view), kNoPosition);
    EXPECT_FALSE(read_event(view, 0, record));
    // A refused read leaves the caller's record as it was.
    EXPECT_EQ(record[0], 9);

    // A service area announced but cut off, and an index far past the ring.
    test_image image;
    image.builder.put(1087 * 32 + 30, bytes({10, 245}));
    image.view();
    // A count of 1087 ends at block 1086. The last block, which holds both the position pair and
    // record 246, is then out of reach although its bytes are still in the buffer.
    auto cut = make_image_view(image.data.data(), image.data.size(), 1087, 1, 1);
    EXPECT_EQ(event_position(cut), kNoPosition);
    EXPECT_FALSE(read_event(cut, 246, record));
    EXPECT_FALSE(read_event(image.view(), 65535, record));
    // An undetermined memory size reads the ring of a one-unit image.
    EXPECT_EQ(event_position(image.view(255, 1)), 10);
}

} // namespace
