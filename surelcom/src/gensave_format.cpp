#include "gensave_format.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace surel::gensave {
namespace {

[[noreturn]] void throw_system(const std::string& path, int error) {
    throw file_error(path + ": " + std::error_code(error, std::generic_category()).message());
}

// Owns a descriptor so that every early exit closes it.
class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    ~fd_guard() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result (a deferred write error shows up here).
    int close() {
        int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Opens without blocking, so that a named pipe or a device given as the file
// fails at once instead of waiting for a writer.
int open_for_reading(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// Reads up to n bytes, retrying short reads; returns the count read (less at end of file).
std::size_t read_up_to(int fd, uint8_t* out, std::size_t n, const std::string& path) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::read(fd, out + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw_system(path, errno);
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

void read_exact(int fd, uint8_t* out, std::size_t n, const std::string& path) {
    if (read_up_to(fd, out, n, path) != n)
        throw file_error(path + ": the file ended before its announced size (changed while read?)");
}

void write_all(int fd, std::span<const uint8_t> bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw_system(path, errno);
        }
        done += std::size_t(put);
    }
}

// A name for the temporary file in the target's folder that no one else uses.
std::string temporary_name(const std::string& path, int attempt) {
    static std::atomic<unsigned> counter{0};
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + base + ".part-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(attempt);
}

} // namespace

std::string with_default_extension(const std::string& name, const std::string& extension) {
    return name.find('.') == std::string::npos ? name + extension : name;
}

std::optional<size_class> classify_records(uint64_t records) {
    for (uint32_t i = 1; i <= 4; ++i) {
        const uint64_t base = 1024u * i;
        if (records == base + 1)
            return size_class{uint32_t(base), uint8_t(i), 0, false};
        if (records == base + 33)
            return size_class{uint32_t(base), uint8_t(i), 0, true};
        if (records == base + 65)
            return size_class{uint32_t(base + 64), uint8_t(i), 1, false};
        if (records == base + 97)
            return size_class{uint32_t(base + 64), uint8_t(i), 1, true};
    }
    return std::nullopt;
}

bool storable_block_count(uint32_t block_count) {
    auto size = classify_records(uint64_t(block_count) + 1);
    return size && size->block_count == block_count;
}

std::vector<uint8_t> build_trailer(std::span<const uint8_t> description, const value_bytes& first,
                                   const value_bytes& second) {
    std::vector<uint8_t> trailer(kTrailerSize, 0);
    const std::size_t length = std::min(description.size(), kDescriptionStored);
    std::copy_n(description.begin(), length, trailer.begin());
    // The zero byte after the text is already there; the values take the record after it.
    const std::size_t values = (length / kFileRecordSize + 1) * kFileRecordSize;
    std::copy(first.begin(), first.end(), trailer.begin() + values);
    std::copy(second.begin(), second.end(), trailer.begin() + values + kValueSize);
    return trailer;
}

trailer_contents parse_trailer(std::span<const uint8_t> trailer) {
    trailer_contents contents;
    if (trailer.size() < kTrailerSize)
        return contents;
    const auto limit = trailer.begin() + kDescriptionRead;
    const auto end = std::find(trailer.begin(), limit, uint8_t(0));
    contents.description.assign(trailer.begin(), end);
    const std::size_t values = (contents.description.size() / kFileRecordSize + 1) * kFileRecordSize;
    std::copy_n(trailer.begin() + values, kValueSize, contents.first.begin());
    std::copy_n(trailer.begin() + values + kValueSize, kValueSize, contents.second.begin());
    return contents;
}

signature_state probe_signature(const std::string& path, std::span<const uint8_t> signature) {
    fd_guard fd(open_for_reading(path));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return signature_state::missing;
        throw_system(path, errno);
    }
    std::vector<uint8_t> head(signature.size());
    if (read_up_to(fd.get(), head.data(), head.size(), path) != head.size())
        throw file_error(path + ": the file is shorter than the archive file signature");
    return std::equal(head.begin(), head.end(), signature.begin()) ? signature_state::matches
                                                                  : signature_state::differs;
}

archive_file read_archive_file(const std::string& path) {
    fd_guard fd(open_for_reading(path));
    if (fd.get() < 0)
        throw_system(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw_system(path, errno);
    archive_file file;
    file.size = classify_records(uint64_t(st.st_size) / kFileRecordSize);
    if (!file.size)
        return file;
    uint8_t header[kFileRecordSize];
    read_exact(fd.get(), header, sizeof header, path);
    file.image.resize(std::size_t(file.size->block_count) * kFileRecordSize);
    read_exact(fd.get(), file.image.data(), file.image.size(), path);
    if (file.size->trailer) {
        file.trailer.resize(kTrailerSize);
        read_exact(fd.get(), file.trailer.data(), file.trailer.size(), path);
    }
    return file;
}

void write_archive_file(const std::string& path, std::span<const uint8_t> image,
                        std::span<const uint8_t> trailer) {
    std::string temporary;
    int raw = -1;
    for (int attempt = 0; raw < 0 && attempt < 100; ++attempt) {
        temporary = temporary_name(path, attempt);
        raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST)
            throw_system(path, errno);
    }
    if (raw < 0)
        throw_system(path, EEXIST);
    fd_guard fd(raw);
    try {
        // A replaced file keeps its permissions.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(fd.get(), st.st_mode & 07777);
        uint8_t header[kFileRecordSize] = {};
        std::copy(kArchiveSignature.begin(), kArchiveSignature.end(), header);
        write_all(fd.get(), header, path);
        write_all(fd.get(), image, path);
        write_all(fd.get(), trailer, path);
        if (::fsync(fd.get()) != 0 || fd.close() != 0)
            throw_system(path, errno);
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw_system(path, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace surel::gensave
