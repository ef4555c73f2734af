/*
 * Lays out and reads back archive files: one header record, the image, then optionally the
 * trailer. No field stores the image size; classify_records derives it from the record count, and
 * both the reader and the check before saving rely on it. build_trailer and parse_trailer must
 * compute the same offset for the values, since the file does not record it.
 */
#include "gensave_format.h"

#include "surel_files/input_file.h"
#include "surel_files/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace surel::gensave {

std::optional<size_class> classify_records(uint64_t records) {
    // A header record, the image of a size class, and the trailer or not.
    if (records < 1)
        return std::nullopt;
    // The plain layout is tried first, so it wins if a count fits both.
    for (const bool trailer : {false, true}) {
        // May wrap below zero: 10 records less 1 and 32 give a huge number, which the limit in the
        // next test rejects.
        const uint64_t image = records - 1 - (trailer ? kTrailerRecords : 0);
        uint8_t code = 0, service_area = 0;
        if (image <= S5_MAX_IMAGE_BLOCKS && records > (trailer ? kTrailerRecords : 0) &&
            s5_image_geometry(int32_t(image), &code, &service_area))
            return size_class{uint32_t(image), code, service_area, trailer};
    }
    return std::nullopt;
}

bool storable_block_count(uint32_t block_count) {
    // The added record is the header. Comparing the counts refuses an image that would be read
    // back as a smaller one followed by a trailer.
    auto size = classify_records(uint64_t(block_count) + 1);
    return size && size->block_count == block_count;
}

std::vector<uint8_t> build_trailer(std::span<const uint8_t> description, const value_bytes& first,
                                   const value_bytes& second) {
    std::vector<uint8_t> trailer(kTrailerSize, 0);
    const std::size_t length = std::min(description.size(), kDescriptionStored);
    // The values start at the first record boundary after the text and its zero byte: 35 bytes of
    // text put them at 36, and 36 bytes put them at 72.
    std::copy_n(description.begin(), length, trailer.begin());
    // The zero byte after the text is already there; the values take the record after it.
    const std::size_t values = (length / kFileRecordSize + 1) * kFileRecordSize;
    std::copy(first.begin(), first.end(), trailer.begin() + values);
    std::copy(second.begin(), second.end(), trailer.begin() + values + kValueSize);
    return trailer;
}

trailer_contents parse_trailer(std::span<const uint8_t> trailer) {
    trailer_contents contents;
    // A short trailer yields an empty description and zero values, not an error.
    if (trailer.size() < kTrailerSize)
        return contents;
    const auto limit = trailer.begin() + kDescriptionRead;
    // Without a zero byte the description takes all 64 bytes, and the values are still found at
    // 72.
    const auto end = std::find(trailer.begin(), limit, uint8_t(0));
    contents.description.assign(trailer.begin(), end);
    const std::size_t values = (contents.description.size() / kFileRecordSize + 1) * kFileRecordSize;
    std::copy_n(trailer.begin() + values, kValueSize, contents.first.begin());
    std::copy_n(trailer.begin() + values + kValueSize, kValueSize, contents.second.begin());
    return contents;
}

signature_state probe_signature(const std::string& path, std::span<const uint8_t> signature) {
    std::optional<files::input_file> file;
    try {
        file.emplace(path, UINT64_MAX);
    } catch (const file_error& e) {
        // Only a file that does not exist counts as missing; a refused access, for example, is
        // thrown on.
        if (e.error_number() == ENOENT)
            return signature_state::missing;
        throw;
    }
    std::vector<uint8_t> head(signature.size());
    if (file->read_up_to(head.data(), head.size()) != head.size())
        throw file_error(path + ": the file is shorter than the archive file signature", EINVAL);
    return std::equal(head.begin(), head.end(), signature.begin()) ? signature_state::matches
                                                                  : signature_state::differs;
}

archive_file read_archive_file(const std::string& path) {
    files::input_file in(path, UINT64_MAX);
    archive_file file;
    // The division drops an incomplete last record, so up to 35 extra bytes do not change the
    // class.
    file.size = classify_records(in.size() / kFileRecordSize);
    if (!file.size)
        return file;
    uint8_t header[kFileRecordSize];
    // Read to move past the header; its signature is not compared here, so callers run check_read
    // first.
    in.read_exact(header, sizeof header);
    file.image.resize(std::size_t(file.size->block_count) * kFileRecordSize);
    in.read_exact(file.image.data(), file.image.size());
    if (file.size->trailer) {
        file.trailer.resize(kTrailerSize);
        in.read_exact(file.trailer.data(), file.trailer.size());
    }
    return file;
}

void write_archive_file(const std::string& path, std::span<const uint8_t> image,
                        std::span<const uint8_t> trailer) {
    files::atomic_output out(path);
    // Bytes after the signature stay zero.
    uint8_t header[kFileRecordSize] = {};
    std::copy(kArchiveSignature.begin(), kArchiveSignature.end(), header);
    out.write(header);
    out.write(image);
    out.write(trailer);
    // Must come last: an exception from an earlier write skips it, and the target keeps its old
    // content.
    out.commit();
}

} // namespace surel::gensave
