// Archive file layout and file-system access, on real files in a temporary folder.
#include "file_size_limit.h"
#include "gensave_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace surel::gensave;

namespace {

// Gives each file test a folder of its own, named after the process and the test so that parallel
// runs do not meet, and removes it with all its contents afterwards. Tests of names, size classes
// and trailers work on memory alone and use plain TEST without this fixture.
class GensaveFormat : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gensave_format_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk when the helper returns.
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> read_bytes(const std::string& name) const {
        // Stream buffer iterators take the bytes unformatted, so whitespace values survive; a file
        // that cannot be opened gives an empty vector.
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Makes a pattern in which neighbouring blocks differ: 36 bytes further on, the value grows by 36
// * 7 + 1 = 253 modulo 256. A block that is shifted or swapped with its neighbour therefore fails
// the comparison.
std::vector<uint8_t> some_image(uint32_t blocks) {
    std::vector<uint8_t> image(blocks * 36);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + i / 36);
    return image;
}

// Any dot in the whole path suppresses the default extension, even one in a folder name, so
// callers must not expect it to be added there.
TEST(GensaveNames, DefaultExtensionOnlyWithoutAnyDot) {
    EXPECT_EQ(with_default_extension("arc", ".ss5"), "arc.ss5");
    EXPECT_EQ(with_default_extension("/tmp/x/arc", ".ss5"), "/tmp/x/arc.ss5");
    EXPECT_EQ(with_default_extension("arc.bin", ".ss5"), "arc.bin");
    EXPECT_EQ(with_default_extension("/tmp/v1.2/arc", ".ss5"), "/tmp/v1.2/arc")
        << "a dot in the folder part counts too";
}

// A file's record count is one signature record, the image blocks and, if present, 32 trailer
// records: 1121 = 1 + 1088 + 32. The blocks are 1024 per memory code plus 64 for a service area,
// so 4193 = 1 + 4160 + 32 is code 4 with service and trailer.
TEST(GensaveSizes, SizeClassTable) {
    struct row {
        uint64_t records;
        uint32_t blocks;
        uint8_t code, service;
        bool trailer;
    };
    const row rows[] = {{1025, 1024, 1, 0, false}, {1057, 1024, 1, 0, true},
                        {1089, 1088, 1, 1, false}, {1121, 1088, 1, 1, true},
                        {3073, 3072, 3, 0, false}, {4193, 4160, 4, 1, true}};
    for (const row& r : rows) {
        auto c = classify_records(r.records);
        ASSERT_TRUE(c) << r.records;
        EXPECT_EQ(c->block_count, r.blocks);
        EXPECT_EQ(c->memory_code, r.code);
        EXPECT_EQ(c->service_area, r.service);
        EXPECT_EQ(c->trailer, r.trailer);
    }
    // These lie just beside valid counts or outside them: 1024 is one short of the smallest file,
    // 1090 falls between 1089 and 1121, and 4194 is one past 4193.
    for (uint64_t bad : {0ull, 1ull, 1024ull, 1090ull, 4194ull, 5121ull})
        EXPECT_FALSE(classify_records(bad)) << bad;
    EXPECT_TRUE(storable_block_count(2112));
    EXPECT_FALSE(storable_block_count(2111));
    EXPECT_FALSE(storable_block_count(0));
}

TEST(GensaveTrailer, DescriptionAndValuesRoundTrip) {
    // The values contain zero bytes on purpose: they have to travel as eight fixed bytes and not
    // as text that ends at a zero.
    const value_bytes first{1, 2, 3, 4, 5, 6, 7, 8}, second{0xFF, 0, 0xFE, 0, 0, 0, 0, 0x80};
    // The lengths sit on the edges: 35 characters and the ending zero just fill one record, 36
    // need a second one, 63 is the longest text kept and 70 is cut to 63.
    for (std::size_t length : {0, 35, 36, 63, 70}) {
        std::vector<uint8_t> text(length);
        for (std::size_t i = 0; i < length; ++i)
            text[i] = uint8_t('a' + i % 26);
        const auto trailer = build_trailer(text, first, second);
        ASSERT_EQ(trailer.size(), kTrailerSize);
        const std::size_t stored = std::min<std::size_t>(length, 63);
        // One record for up to 35 characters, two for 36..63; the values follow.
        const std::size_t values_at = stored <= 35 ? 36 : 72;
        // 1 is the first byte of the first value; neither the letters nor the zero filling can be
        // mistaken for it.
        EXPECT_EQ(trailer[values_at], 1) << length;
        EXPECT_EQ(trailer[stored], 0);
        const auto back = parse_trailer(trailer);
        EXPECT_EQ(back.description, std::vector<uint8_t>(text.begin(), text.begin() + stored));
        EXPECT_EQ(back.first, first);
        EXPECT_EQ(back.second, second);
    }
    // A trailer without a zero byte gives 64 bytes of text.
    std::vector<uint8_t> foreign(kTrailerSize, 'x');
    EXPECT_EQ(parse_trailer(foreign).description.size(), 64u);
}

TEST_F(GensaveFormat, WriteThenReadGivesTheSameImageAndTrailer) {
    const auto image = some_image(1088);
    const auto trailer = build_trailer(std::vector<uint8_t>{'h', 'i'}, {1}, {2});
    write_archive_file(path("a.ss5"), image, trailer);
    const auto bytes = read_bytes("a.ss5");
    // The signature takes a whole record although it has only seven bytes; the rest of that record
    // must be zero, as checked below.
    ASSERT_EQ(bytes.size(), (1 + 1088 + 32) * 36u);
    EXPECT_TRUE(std::equal(kArchiveSignature.begin(), kArchiveSignature.end(), bytes.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 7, bytes.begin() + 36, [](uint8_t b) { return b == 0; }));

    auto file = read_archive_file(path("a.ss5"));
    ASSERT_TRUE(file.size);
    EXPECT_EQ(file.size->block_count, 1088u);
    EXPECT_EQ(file.image, image);
    EXPECT_EQ(file.trailer, trailer);
    // Counts the folder's entries, so a leftover under any name would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(GensaveFormat, StrayBytesAreIgnoredAndWrongSizesHaveNoClass) {
    auto bytes = std::vector<uint8_t>(kArchiveSignature.begin(), kArchiveSignature.end());
    // Pads the signature with zeros to a full record, so that the image starts at byte 36.
    bytes.resize(36);
    const auto image = some_image(1088);
    bytes.insert(bytes.end(), image.begin(), image.end());
    // 20 bytes are less than a record, so the file still counts as 1089 records and no trailer is
    // reported.
    bytes.resize(bytes.size() + 20, 0x55);
    write_bytes("stray.ss5", bytes);
    auto file = read_archive_file(path("stray.ss5"));
    ASSERT_TRUE(file.size);
    EXPECT_EQ(file.image, image);
    EXPECT_TRUE(file.trailer.empty());

    // Fills the partial record up to a whole one, and 1090 records match no size class. The read
    // does not throw but returns without a size.
    bytes.resize(1090 * 36);
    write_bytes("long.ss5", bytes);
    EXPECT_FALSE(read_archive_file(path("long.ss5")).size);
}

TEST_F(GensaveFormat, SignatureProbe) {
    write_bytes("arc", {44, 155, 0, 19, 16, 90, 13, 1});
    write_bytes("text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o'});
    // Too short to hold the seven signature bytes, which is an error and not merely a different
    // file.
    write_bytes("short", {44, 155, 0});
    fs::create_directory(dir / "folder");
    EXPECT_EQ(probe_signature(path("arc"), kArchiveSignature), signature_state::matches);
    EXPECT_EQ(probe_signature(path("text"), kArchiveSignature), signature_state::differs);
    EXPECT_EQ(probe_signature(path("none"), kArchiveSignature), signature_state::missing);
    EXPECT_THROW(probe_signature(path("short"), kArchiveSignature), file_error);
    // Opening a pipe for reading normally blocks until a writer appears, so a probe without a
    // guard would hang the test here.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    EXPECT_THROW(probe_signature(path("pipe"), kArchiveSignature), file_error) << "no wait for a writer";
    EXPECT_THROW(read_archive_file(path("pipe")), file_error) << "only a regular file is read";
    // Caught by hand because the message matters as well as the type: it must carry the system's
    // own reason.
    try {
        probe_signature(path("folder"), kArchiveSignature);
        FAIL() << "reading a folder must fail";
    } catch (const file_error& e) {
        EXPECT_NE(std::string(e.what()).find("Is a directory"), std::string::npos) << e.what();
    }
}

TEST_F(GensaveFormat, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const auto old_image = some_image(1024);
    write_archive_file(path("keep.ss5"), old_image, {});
    const auto before = read_bytes("keep.ss5");

    std::string message;
    try {
        // 64 KiB has room for the old file of 1025 * 36 = 36900 bytes but not for the new one of
        // 4161 * 36 = 149796, so the write fails partway. Leaving the try block restores the limit
        // before the handler runs, and the later writes are not affected.
        surel::test::scoped_file_size_limit full_after(64 * 1024);
        write_archive_file(path("keep.ss5"), some_image(4160), {});
    } catch (const file_error& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
    EXPECT_EQ(read_bytes("keep.ss5"), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    EXPECT_THROW(write_archive_file(path("no/such/folder/x.ss5"), old_image, {}), file_error);
    // A folder already has the target's name: the write must fail and leave the folder in place.
    fs::create_directory(dir / "taken.ss5");
    EXPECT_THROW(write_archive_file(path("taken.ss5"), old_image, {}), file_error);
    EXPECT_TRUE(fs::is_directory(dir / "taken.ss5"));
}

// A replacement that goes through a new file would get that file's default mode, so the old
// permissions have to be carried over explicitly. Owner read and write with group read differs
// from the usual default, which makes a loss visible.
TEST_F(GensaveFormat, ReplacedFileKeepsItsPermissions) {
    write_archive_file(path("p.ss5"), some_image(1024), {});
    fs::permissions(path("p.ss5"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_archive_file(path("p.ss5"), some_image(2048), {});
    EXPECT_EQ(fs::status(path("p.ss5")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
