/*
 * Computes SHA-256 through OpenSSL's EVP interface, in the order started, EVP_DigestUpdate,
 * finished. A text is hashed in one update, a file in blocks of 64 KiB, and a failure at a step
 * yields an empty result instead of an exception.
 */
#include "digest.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {
namespace {

struct md_free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using md_context = std::unique_ptr<EVP_MD_CTX, md_free>;

// Returns null when the context cannot be allocated or initialised, so callers test it before the
// first update.
md_context started() {
    md_context c(EVP_MD_CTX_new());
    if (c && EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr) != 1)
        c.reset();
    return c;
}

std::optional<std::string> finished(EVP_MD_CTX* c) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(c, md.data(), &size) != 1)
        return std::nullopt;
    static constexpr char k_hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0xA3 gives "a3".
        out += k_hex[md[i] >> 4];
        out += k_hex[md[i] & 15];
    }
    return out;
}

} // namespace

std::string sha256_hex(std::string_view text) {
    md_context c = started();
    if (!c || EVP_DigestUpdate(c.get(), text.data(), text.size()) != 1)
        return {};
    return finished(c.get()).value_or(std::string());
}

std::optional<std::string> file_sha256(const std::filesystem::path& file) {
    // O_NONBLOCK keeps the open from waiting on a named pipe, which the S_ISREG test then turns
    // away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> digest;
    struct stat st {};
    md_context c = started();
    // fstat asks about the open descriptor, so the type checked is that of the very file being
    // read.
    if (c && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::array<char, 1 << 16> buffer;
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n == 0)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || EVP_DigestUpdate(c.get(), buffer.data(), size_t(n)) != 1) {
                ok = false;
                break;
            }
        }
        // After a failed read or update the digest stays empty, so a partial hash is not returned.
        if (ok)
            digest = finished(c.get());
    }
    ::close(fd);
    return digest;
}

} // namespace installer
