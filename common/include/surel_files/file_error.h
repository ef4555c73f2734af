// A failure of the file system, with a text a user can act on and the
// system's error number.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace surel::files {

class file_error : public std::runtime_error {
public:
    file_error(const std::string& text, int error_number)
        : std::runtime_error(text), error_number_(error_number) {}

    // "path: the system's text" for an errno value.
    static file_error from_errno(const std::string& path, int error_number) {
        return file_error(path + ": " + std::error_code(error_number, std::generic_category()).message(),
                          error_number);
    }

    int error_number() const { return error_number_; }

private:
    int error_number_;
};

} // namespace surel::files
