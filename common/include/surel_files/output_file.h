// How an output file is written, everywhere: into a temporary file in the
// target's folder, flushed to disk, then renamed over the target. On any
// failure the old file stays as it was and no partial file is left. A target
// that is a symbolic link is followed: the file it points at is replaced and
// the link stays. The temporary name is short, so that any name legal for the
// target is also writable.
#pragma once

#include "file_error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace surel::files {

// Longest file name (one path component) the usual file systems accept.
inline constexpr std::size_t kMaxFileName = NAME_MAX;

// The folder part of a path ("" for a bare name) and the name part.
inline std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
inline std::string name_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symbolic links ends at (which need not exist yet); the
// path itself when it is not a link. Throws file_error for a loop.
inline std::string resolve_links(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(std::size_t(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n < 0)
            throw file_error::from_errno(path, errno);
        link.resize(std::size_t(n));
        current = !link.empty() && link[0] == '/' ? link : folder_of(current) + link;
    }
    throw file_error::from_errno(path, ELOOP);
}

// What stands in the way of writing `path`, checked before the work that
// produces the output starts.
struct target_check {
    std::string problem; // empty when the target can be written
    bool exists = false; // a regular file is there (replacing it is the caller's decision)
};

inline target_check check_output_target(const std::string& path) {
    target_check check;
    std::string target;
    try {
        target = resolve_links(path);
    } catch (const file_error& e) {
        check.problem = e.what();
        return check;
    }
    const std::string name = name_of(target);
    if (name.empty() || name == "." || name == "..") {
        check.problem = path + ": not a file name";
        return check;
    }
    if (name.size() > kMaxFileName) {
        check.problem = path + ": the file name is longer than " + std::to_string(kMaxFileName) + " bytes";
        return check;
    }
    const std::string folder = folder_of(target).empty() ? std::string(".") : folder_of(target);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        check.problem = path + ": the folder " + folder + " does not exist";
        return check;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        check.problem = path + ": the folder " + folder + " is not writable";
        return check;
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            check.problem = path + ": not a regular file";
            return check;
        }
        check.exists = true;
    }
    return check;
}

// One output file being written. The target is replaced only by commit().
class atomic_output {
public:
    // Creates the temporary file beside the target; throws file_error.
    explicit atomic_output(const std::string& path) : path_(path), target_(resolve_links(path)) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temporary_ = folder_of(target_) + ".part-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++);
            fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt >= 100))
                throw file_error::from_errno(path_, errno);
        }
        // A replaced file keeps its permissions.
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(fd_, st.st_mode & 07777);
    }
    ~atomic_output() { discard(); }
    atomic_output(const atomic_output&) = delete;
    atomic_output& operator=(const atomic_output&) = delete;

    // The path given, and the temporary file (for a writer that opens it by name).
    const std::string& path() const { return path_; }
    const std::string& temporary_path() const { return temporary_; }

    void write(std::span<const uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw file_error::from_errno(path_, errno);
            }
            done += std::size_t(put);
        }
    }
    void write(std::string_view text) {
        write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }

    // Flushes the file to disk and renames it over the target; throws file_error
    // (the target untouched, the temporary removed).
    void commit() {
        if (fd_ < 0)
            throw file_error(path_ + ": already written", EINVAL);
        int error = ::fsync(fd_) == 0 ? 0 : errno;
        if (::close(fd_) != 0 && error == 0)
            error = errno;
        fd_ = -1;
        if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0)
            error = errno;
        if (error != 0) {
            ::unlink(temporary_.c_str());
            temporary_.clear();
            throw file_error::from_errno(path_, error);
        }
        temporary_.clear();
        // The rename itself reaches the disk with the folder.
        const std::string folder = folder_of(target_).empty() ? std::string(".") : folder_of(target_);
        if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    // Drops the output: the temporary file goes, the target stays as it was.
    void discard() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    std::string path_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
};

// Writes bytes to `path` through a temporary file; throws file_error.
inline void write_file_atomically(const std::string& path, std::span<const uint8_t> bytes) {
    atomic_output out(path);
    out.write(bytes);
    out.commit();
}

} // namespace surel::files
