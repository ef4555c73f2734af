// Whether an existing file is an archive file: it starts with the archive
// file signature. Tools replace an existing output only when it is one of
// theirs, never a file of another kind that happens to have the name.
#pragma once

#include "input_file.h"
#include "surelcom.h"

#include <cstring>
#include <string>

namespace surel::files {

inline bool is_archive_file(const std::string& path) {
    try {
        input_file in(path, S5_MAX_ARCHIVE_FILE_BYTES);
        const uint8_t signature[] = S5_ARCHIVE_SIGNATURE;
        uint8_t head[sizeof signature] = {};
        return in.read_up_to(head, sizeof head) == sizeof head && std::memcmp(head, signature, sizeof head) == 0;
    } catch (const file_error&) {
        return false;
    }
}

} // namespace surel::files
