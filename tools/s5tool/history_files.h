// Archive files and raw images merged into the meter history from s5tool.
#pragma once

#include "core_texts.h"
#include "history_store.h"

#include <string>

namespace s5tool {

// Reads one archive file (or raw image) through the library and merges it
// into the store; the library's and the model's messages go to standard
// error in `language`. Throws std::runtime_error (with the file's name) when
// it cannot be read.
tavlar::history::import_result import_file(tavlar::history::history_store& store, const std::string& path,
                                           tavlar::language language);

// One line on what an import changed.
std::string import_summary(const tavlar::history::import_result& r);

} // namespace s5tool
