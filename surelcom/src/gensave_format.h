// Archive file format: the layout of ".ss5" files (header record, image blocks,
// optional trailer) as pure functions over bytes, and the file-system access
// that reads and writes them. No messages and no slots here.
#pragma once

#include "surel_files/archive_name.h"
#include "surel_files/file_error.h"
#include "surelcom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace surel::gensave {

inline constexpr std::size_t kFileRecordSize = S5_BLOCK_SIZE; // one header, block or trailer record
inline constexpr std::size_t kSignatureSize = S5_ARCHIVE_SIGNATURE_SIZE;
inline constexpr std::array<uint8_t, kSignatureSize> kArchiveSignature = S5_ARCHIVE_SIGNATURE;
inline constexpr std::size_t kTrailerRecords = S5_FILE_TRAILER_RECORDS;
inline constexpr std::size_t kTrailerSize = kTrailerRecords * kFileRecordSize;
inline constexpr std::size_t kDescriptionStored = 63; // longer descriptions are cut
inline constexpr std::size_t kDescriptionRead = 64;   // at most this many bytes come back
inline constexpr std::size_t kValueSize = 8;
using value_bytes = std::array<uint8_t, kValueSize>;

// A failure of the file system, carrying the system's text.
using file_error = files::file_error;

// The name with `extension` appended when it has no "." anywhere (the rule
// every program shares).
using files::with_default_extension;

// What a file of a given size holds.
struct size_class {
    uint32_t block_count;
    uint8_t memory_code;
    uint8_t service_area;
    bool trailer;
};

// The size class of a file of `records` whole 36-byte records, or nothing.
std::optional<size_class> classify_records(uint64_t records);

// The block count is one an archive file can hold (a size class without trailer).
bool storable_block_count(uint32_t block_count);

// The 32 trailer records for a description (cut to 63 bytes) and two values.
std::vector<uint8_t> build_trailer(std::span<const uint8_t> description, const value_bytes& first,
                                   const value_bytes& second);

// Description and values read back from a trailer of kTrailerSize bytes.
struct trailer_contents {
    std::vector<uint8_t> description; // up to the first zero byte, at most 64 bytes
    value_bytes first{};
    value_bytes second{};
};
trailer_contents parse_trailer(std::span<const uint8_t> trailer);

// What the first bytes of an existing file say, or that it does not exist.
enum class signature_state { missing, matches, differs };

// Opens `path` and compares its first bytes with `signature`. A missing file is
// `missing`; any other failure, anything but a regular file, and a file shorter
// than the signature throw file_error.
signature_state probe_signature(const std::string& path, std::span<const uint8_t> signature);

// An archive file read whole: the class its size gave and the parts after the header.
struct archive_file {
    std::optional<size_class> size; // nothing when the size fits no class
    std::vector<uint8_t> image;     // block_count x 36 bytes
    std::vector<uint8_t> trailer;   // kTrailerSize bytes when the file has a trailer
};

// Reads an archive file; throws file_error on a failure of the file system and
// for anything but a regular file. The size is classified before a byte is
// read, so a file of no class (however large) is never read.
archive_file read_archive_file(const std::string& path);

// Writes header, image and trailer as every output is written (output_file.h):
// a temporary file beside `path`, flushed and renamed over it. Throws
// file_error (and leaves `path` untouched) on any failure.
void write_archive_file(const std::string& path, std::span<const uint8_t> image,
                        std::span<const uint8_t> trailer);

} // namespace surel::gensave
