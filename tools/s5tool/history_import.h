// Importing archive files and images into the meter history from s5tool.
#pragma once

#include "history_store.h"

#include <cstdint>
#include <string>

namespace s5tool {

// Reads one archive file (or raw image) and merges it into the store.
// Throws std::runtime_error (with the file's name) when it cannot be read.
tavlar::history::import_result import_file(tavlar::history::history_store& store, const std::string& path);

// Merges the image of a library slot; `path` is the archive file it was saved
// as (its digest identifies the image).
tavlar::history::import_result import_slot(tavlar::history::history_store& store, uint8_t slot,
                                           const std::string& path);

// One line on what an import changed.
std::string import_summary(const tavlar::history::import_result& r);

} // namespace s5tool
