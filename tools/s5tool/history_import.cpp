/*
 * Merges archive images into the history store, each identified by the SHA-256 digest of its
 * image. import_slot is the common step: it takes the digest from the file and the contents from
 * the library slot, so both must hold the same image. import_file loads and frees its own slot;
 * history_after_save borrows the caller's.
 */
#include "history_import.h"

#include "archive_file.h"
#include "cmd_report.h"
#include "core_texts.h"
#include "gensave_format.h"
#include "history_hook.h"
#include "history_settings.h"
#include "image_digest.h"
#include "surelcom.h"

#include <cstdio>
#include <stdexcept>

namespace s5tool {

using namespace tavlar::history;

namespace {

// Only the part that image_part picks out is hashed, so files that differ elsewhere but share that
// part get the same digest.
std::string digest_of(const std::string& path) {
    const std::vector<std::uint8_t> bytes = read_small_file(path);
    const auto image = image_part(bytes);
    if (!image) throw std::runtime_error(path + ": not an archive file or an archive image");
    return sha256_hex(*image);
}

} // namespace

import_result import_slot(history_store& store, uint8_t slot, const std::string& path) {
    // Runs before the slot is read, so a path that holds no archive image is refused before the
    // store is touched.
    const std::string digest = digest_of(path);
    const tavlar::loaded_archive archive = tavlar::load_archive(slot);
    const tavlar::builtin_texts texts(tavlar::language::english);
    for (const tavlar::archive_message& m : archive.messages)
        std::fprintf(stderr, "s5tool: %s: %s: %s\n", path.c_str(), m.caption.c_str(), texts.text(m.text).c_str());
    import_source source;
    // The source only points at the local archive, which therefore has to outlive the
    // import_archive call.
    source.archive = &archive;
    source.digest = digest;
    source.origin = path;
    try {
        return store.import_archive(source);
    } catch (const std::invalid_argument& e) {
        // The exception from the store does not name the file, so it is rethrown with the path in
        // front.
        throw std::runtime_error(path + ": " + e.what());
    }
}

import_result import_file(history_store& store, const std::string& path) {
    const uint8_t slot = load_archive_slot(path);
    try {
        const import_result r = import_slot(store, slot, path);
        s5_free_data(slot);
        return r;
    } catch (...) {
        s5_free_data(slot);
        throw;
    }
}

std::string import_summary(const import_result& r) {
    if (r.already_imported) return "already in the history, nothing changed";
    return "meter " + std::to_string(r.serial) + ": " + std::to_string(r.readings_new) + " new readings, " +
           std::to_string(r.readings_duplicate) + " already stored, " + std::to_string(r.conflicts) +
           " conflicts, " + std::to_string(r.events_new) + " new events";
}

// Failures derived from std::exception become a message and false, so the caller can carry on and
// free its slot.
bool history_after_save(uint8_t slot, const std::string& saved_path) {
    try {
        // Switched off counts as success, and the store is not even opened.
        if (!history_enabled()) return true;
        history_store store(history_location());
        const std::string path = surel::gensave::with_default_extension(saved_path, ".ss5");
        const import_result r = import_slot(store, slot, path);
        std::printf("history (%s): %s\n", store.db().location().c_str(), import_summary(r).c_str());
        if (r.conflicts)
            std::fprintf(stderr, "s5tool: %lld readings differ from the stored ones (s5tool history conflicts)\n",
                         static_cast<long long>(r.conflicts));
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "s5tool: the archive was saved but not merged into the history: %s\n", e.what());
        return false;
    }
}

} // namespace s5tool
