/*
 * Takes an image from a library slot into the history store. import_slot does the merge and
 * throws; merge_saved_archive puts the settings check before it and turns every std::exception
 * into text.
 */
#include "history_import.h"

#include "history_settings.h"
#include "image_digest.h"

#include <stdexcept>

namespace tavlar::history {

slot_import import_slot(history_store& store, std::uint8_t slot, const std::string& file) {
    const std::vector<std::uint8_t> bytes = read_small_file(file);
    const auto image = image_part(bytes);
    if (!image) throw std::runtime_error(file + ": not an archive file or an archive image");
    slot_import out;
    const loaded_archive archive = load_archive(slot);
    out.messages = archive.messages;
    import_source source;
    source.archive = &archive;
    // Only the image part is hashed, so a raw image and an archive file holding the same image get
    // one digest and merge once.
    source.digest = sha256_hex(*image);
    source.origin = file;
    try {
        out.result = store.import_archive(source);
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(file + ": " + e.what());
    }
    return out;
}

namespace {

std::optional<saved_import> import_saved_archive(std::uint8_t slot, const std::string& saved_file) {
    // With the history off, the caller sees neither a merge nor a failure.
    if (!history_enabled()) return std::nullopt;
    history_store store(history_location());
    saved_import out;
    out.location = store.db().location();
    out.merged = import_slot(store, slot, saved_file);
    return out;
}

} // namespace

saved_merge merge_saved_archive(std::uint8_t slot, const std::string& saved_file) {
    saved_merge out;
    try {
        out.merged = import_saved_archive(slot, saved_file);
    } catch (const std::exception& e) {
        out.failure = e.what();
        // An empty failure means success to callers, so an exception without text needs a message
        // of its own.
        if (out.failure.empty()) out.failure = saved_file + ": the history store failed";
    }
    return out;
}

} // namespace tavlar::history
