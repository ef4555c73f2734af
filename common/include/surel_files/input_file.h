// How an input file is read, everywhere: opened without blocking (a named pipe
// or a device never waits for a writer), refused unless it is a regular file,
// and its size checked against the largest sane size before a byte is read,
// so that no input can hang the program or grow without bound.
#pragma once

#include "file_error.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace surel::files {

class input_file {
public:
    // Opens `path`; throws file_error when it cannot be opened (error_number()
    // tells ENOENT from the rest), is not a regular file, or holds more than
    // `max_bytes` bytes.
    input_file(const std::string& path, uint64_t max_bytes) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0)
            throw file_error::from_errno(path, errno);
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int error = errno;
            ::close(fd_);
            throw file_error::from_errno(path, error);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            if (S_ISDIR(st.st_mode))
                throw file_error::from_errno(path, EISDIR);
            throw file_error(path + ": not a regular file", EINVAL);
        }
        size_ = uint64_t(st.st_size);
        if (size_ > max_bytes) {
            ::close(fd_);
            throw file_error(path + ": the file is too large (" + std::to_string(size_) +
                                 " bytes, at most " + std::to_string(max_bytes) + " expected)",
                             EFBIG);
        }
    }
    ~input_file() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // Size when opened.
    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

    // Reads up to n bytes, retrying short reads; fewer only at the end of the file.
    std::size_t read_up_to(uint8_t* out, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::read(fd_, out + done, n - done);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw file_error::from_errno(path_, errno);
            }
            if (got == 0)
                break;
            done += std::size_t(got);
        }
        return done;
    }

    // Reads exactly n bytes.
    void read_exact(uint8_t* out, std::size_t n) {
        if (read_up_to(out, n) != n)
            throw file_error(path_ + ": the file ended before its announced size (changed while read?)",
                             EIO);
    }

    // The whole file as it was sized when opened (a file that grew since is cut there).
    std::vector<uint8_t> read_all() {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size_));
        bytes.resize(read_up_to(bytes.data(), bytes.size()));
        return bytes;
    }

private:
    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;
};

// A whole regular file of at most max_bytes bytes, as bytes or as text.
inline std::vector<uint8_t> read_file_bytes(const std::string& path, uint64_t max_bytes) {
    return input_file(path, max_bytes).read_all();
}
inline std::string read_file_text(const std::string& path, uint64_t max_bytes) {
    const std::vector<uint8_t> bytes = read_file_bytes(path, max_bytes);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace surel::files
