// Merging an image that a library slot holds, saved as an archive file, into
// the history: what s5tool, the auto-load and the viewer's save call.
#pragma once

#include "history_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavlar::history {

struct slot_import {
    import_result result;
    std::vector<archive_message> messages; // of reading the image, as load_archive gives them
};

// Merges the image of `slot`; `file` is the archive file (or raw image) it was
// read from or saved as, whose image blocks identify it. Throws
// std::runtime_error naming the file when it cannot be read or held.
slot_import import_slot(history_store& store, std::uint8_t slot, const std::string& file);

struct saved_import {
    std::string location; // the store, for messages
    slot_import merged;
};

// What merging a saved archive came to; the file stays saved either way.
struct saved_merge {
    std::optional<saved_import> merged; // set when the history is on and the merge succeeded
    std::string failure;                // why the archive is not in the history; empty when nothing failed
};

// After an archive file was saved (s5tool, the auto-load, the viewer's save):
// merges it into the store of the settings when the setting "history" is
// "on"; nothing when it is off. A failure comes back as a message for the
// user (naming the file or the store) instead of an exception.
saved_merge merge_saved_archive(std::uint8_t slot, const std::string& saved_file);

} // namespace tavlar::history
