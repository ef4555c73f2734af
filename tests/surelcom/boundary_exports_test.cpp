// The small exports that let tools and the viewer stay on the public
// interface: the device a port opens, a copy of an image slot, the scan count.
#include "config_dir.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace surel::test;

namespace {
// The first byte holds the length and the text follows, so 255 characters is the longest and a
// 256-byte buffer holds any of them.
std::string text_of(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
} // namespace

TEST(BoundaryExports, PortDeviceFollowsMappingThenIniThenDefault) {
    scoped_config_dir config;
    uint8_t path[256] = {};
    s5_port_device(2, path);
    EXPECT_EQ(text_of(path), "/dev/ttyS2");
    // Ports count from 0 in the calls but from 1 in the ini file: COM3 is port 2.
    config.map_port(3, "/dev/pts/77");
    s5_port_device(2, path);
    EXPECT_EQ(text_of(path), "/dev/pts/77");
    s5_map_port_device(2, "/tmp/other");
    s5_port_device(2, path);
    EXPECT_EQ(text_of(path), "/tmp/other") << "the process mapping wins";
    // A null device drops the process mapping, and the ini entry shows again.
    s5_map_port_device(2, nullptr);
    s5_port_device(2, path);
    EXPECT_EQ(text_of(path), "/dev/pts/77");
    s5_port_device(9, path);
    EXPECT_EQ(text_of(path), "/dev/ttyS0") << "ports above 5 are COM1";
}

TEST(BoundaryExports, ImageBytesCopyOfASlot) {
    std::vector<uint8_t> image(1088 * 36);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    uint8_t slot = 200;
    // The length argument is the last index, 1088 * 36 - 1 = 39167, not the size.
    ASSERT_EQ(s5_force_archive_arr(S5_DEVICE_METER, &slot, image.data(), int32_t(image.size() - 1), 1088, 1, 1), 0);
    int32_t blocks = 0;
    uint8_t code = 0, service = 0;
    EXPECT_EQ(s5_image_bytes(slot, nullptr, 0, &blocks, &code, &service), int32_t(image.size()));
    EXPECT_EQ(blocks, 1088);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(service, 1);
    std::vector<uint8_t> copy(100, 0xEE);
    // The return value stays the full size though just 90 bytes are copied. Byte 90 of the image
    // is 630 mod 256 = 118, so a write past the limit would change the 0xEE there.
    EXPECT_EQ(s5_image_bytes(slot, copy.data(), 90, nullptr, nullptr, nullptr), int32_t(image.size()));
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 90, image.begin()));
    EXPECT_EQ(copy[90], 0xEE) << "never more than the buffer size";
    s5_free_data(slot);
    EXPECT_EQ(s5_image_bytes(slot, copy.data(), 90, &blocks, nullptr, nullptr), 0) << "a free slot";
    EXPECT_EQ(s5_image_bytes(150, nullptr, 0, nullptr, nullptr, nullptr), 0);
}

TEST(BoundaryExports, ScanCountBeforeAnyScanIsZero) { EXPECT_EQ(s5commut_scancount(), 0); }
