// Where a downloaded archive may be saved, and where it goes when it cannot:
// the rules of "s5tool download -o" shared with the auto-load, which may run
// as a service with more rights than whoever can write its folder.
#pragma once

#include <cstdint>
#include <string>

namespace tavlar::acquire {

// Why an archive file may not be written at `path`, checked before the
// download; empty when it may. Refused: a name the library cannot take (over
// 255 bytes), a symbolic link at the name (never written through), a missing
// or read-only folder, something other than a regular file, and an existing
// file that is not an archive file (never replaced).
std::string archive_target_problem(const std::string& path);

// True when an existing file starts with the archive file signature.
bool is_archive_file(const std::string& path);

// Keeps the image of a slot whose save failed in the settings folder
// ("recovered-DATE-TIME-PID.ss5", or ".bin" with the raw image when the
// library cannot save it either), so the download need not be repeated.
struct recovery_result {
    std::string path;  // the file kept; empty when none could be written
    std::string error; // why not
};
recovery_result keep_for_recovery(std::uint8_t slot);

} // namespace tavlar::acquire
