// Where the meter mode's archive image comes from: an archive file, or an
// image built from the command-line geometry.
#pragma once

#include "registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace s5sim {

// Blocks of an archive file (".ss5": a 36-byte header record, the image
// blocks, an optional 32-record trailer); throws std::runtime_error.
std::vector<uint8_t> load_archive_file(const std::string& path);

// The image the meter serves, per --image-file or --memory-code/--service-area.
std::vector<uint8_t> meter_image(const options& opts);

} // namespace s5sim
