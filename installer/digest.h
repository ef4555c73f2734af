// Content digests of the files the installation writes, so the uninstall
// program can tell its own copy from a file changed or put there since.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

// SHA-256 of a text, as 64 lowercase hex digits.
std::string sha256_hex(std::string_view text);

// SHA-256 of a regular file's content (a symbolic link is not followed);
// nothing when it is not a regular file or cannot be read.
std::optional<std::string> file_sha256(const std::filesystem::path& file);

} // namespace installer
