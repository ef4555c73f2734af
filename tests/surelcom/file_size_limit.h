// A "full disk" for file tests: while the object lives, writing a file past
// `bytes` fails with EFBIG (the SIGXFSZ signal is ignored so the write returns).
#pragma once

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

namespace surel::test {

class scoped_file_size_limit {
public:
    explicit scoped_file_size_limit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
            throw std::runtime_error("cannot set the file size limit");
    }
    ~scoped_file_size_limit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    scoped_file_size_limit(const scoped_file_size_limit&) = delete;
    scoped_file_size_limit& operator=(const scoped_file_size_limit&) = delete;

private:
    rlimit saved_{};
};

} // namespace surel::test
