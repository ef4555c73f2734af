// The digest that identifies an archive image in the history: SHA-256 of its
// blocks, the same whether the image came as an archive file or as raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavlar::history {

// SHA-256 of bytes, as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The image blocks of a file's bytes: an archive file without its header
// record and trailer, or a raw image (whole 36-byte blocks) as it is; nothing
// when the bytes are neither.
std::optional<std::span<const std::uint8_t>> image_part(std::span<const std::uint8_t> file);

// Reads a file whole (regular files of at most 64 MiB); throws std::runtime_error.
std::vector<std::uint8_t> read_small_file(const std::string& path);

} // namespace tavlar::history
