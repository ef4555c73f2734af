/*
 * Finds the blocks of an archive image in a file's bytes and turns bytes into a SHA-256 text.
 * read_small_file supplies the bytes, image_part narrows them to the blocks, and sha256_hex hashes
 * what it is given, so hashing the narrowed span leaves header and trailer out of the digest.
 * image_part returns a view, so the byte buffer must outlive it.
 */
#include "image_digest.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace tavlar::history {
namespace {

constexpr std::size_t record = 36;
constexpr std::uint8_t signature[] = {44, 155, 0, 19, 16, 90, 13};

// An image of n blocks: 1024..4096 blocks in steps of 1024, with or without
// the 64 blocks of the service area.
bool image_blocks(std::size_t n) {
    // 1088 blocks leave 64 over 1024, so the base is 1024 and the size passes; 1056 leave 32 and
    // fail.
    const std::size_t base = n % 1024 == 64 ? n - 64 : n;
    return base % 1024 == 0 && base >= 1024 && base <= 4096;
}

} // namespace

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("the SHA-256 digest could not be computed (libcrypto)");
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::optional<std::span<const std::uint8_t>> image_part(std::span<const std::uint8_t> file) {
    if (file.size() >= sizeof signature && std::memcmp(file.data(), signature, sizeof signature) == 0) {
        const std::size_t records = file.size() / record;
        // At most one trailer length can fit, as no two accepted sizes differ by 32. Of 1057
        // records, no trailer leaves 1056, which fails, and a trailer of 32 leaves 1024, which
        // passes.
        for (std::size_t trailer : {std::size_t(0), std::size_t(32)}) {
            // Keeps the unsigned subtraction below from wrapping.
            if (records < 1 + trailer) continue;
            const std::size_t n = records - 1 - trailer;
            if (image_blocks(n)) return file.subspan(record, n * record);
        }
        return std::nullopt;
    }
    if (file.size() % record == 0 && image_blocks(file.size() / record)) return file;
    return std::nullopt;
}

std::vector<std::uint8_t> read_small_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw std::runtime_error(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw std::runtime_error(path + ": not a regular file");
    if (st.st_size > (64 << 20)) throw std::runtime_error(path + ": too large for an archive");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after the stat call gives fewer bytes and is refused, not returned with a
    // tail of zeros.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) throw std::runtime_error("cannot read " + path);
    return bytes;
}

} // namespace tavlar::history
