// The archive file checker of a device environment: the checks made before a
// file is read and before a target is written, with the user's messages.
#pragma once

#include "gensave_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace surel {

class tgensave {
public:
    // A checker for files with `signature`, default `extension` and the message
    // code naming the file type (appended to "This file is not file ").
    tgensave(std::span<const uint8_t> signature, std::string extension, int type_message_code);

    // The name used for file operations: `extension` appended when it has no ".".
    std::string file_name(const std::string& name) const;

    // Check before reading a file: false (with a message unless quiet) when it is
    // missing or does not start with the signature. Throws gensave::file_error.
    bool check_read(const std::string& file, bool quiet) const;

    // Check before writing a target: asks before overwriting an archive file and
    // refuses any other existing file; quiet mode overwrites without a check.
    // Throws gensave::file_error.
    bool check_write(const std::string& file, bool quiet) const;

    std::size_t signature_length() const { return signature_.size(); }
    std::span<const uint8_t> signature() const { return signature_; }
    const std::string& extension() const { return extension_; }
    int type_message_code() const { return type_message_code_; }

private:
    std::vector<uint8_t> signature_;
    std::string extension_;
    int type_message_code_;
};

} // namespace surel
