/*
 * Loads an archive file into a library slot and merges it into the meter history store, or merges
 * a slot that was just saved. import_file owns the slot it loads and frees it on both the normal
 * and the throwing path, while history_after_save leaves the slot to its caller. The summary goes
 * to standard output; messages, failures and conflicts go to standard error.
 */
#include "history_files.h"

#include "archive_file.h"
#include "cmd_report.h"
#include "core_texts.h"
#include "history_hook.h"
#include "history_import.h"
#include "surel_files/archive_name.h"
#include "surelcom.h"

#include <cstdio>

namespace s5tool {

using namespace tavlar::history;

namespace {

void print_messages(const std::string& path, const std::vector<tavlar::archive_message>& messages,
                    tavlar::language language) {
    const tavlar::builtin_texts texts(language);
    for (const tavlar::archive_message& m : messages)
        std::fprintf(stderr, "s5tool: %s: %s: %s\n", path.c_str(), m.caption.c_str(), texts.text(m.text).c_str());
}

} // namespace

import_result import_file(history_store& store, const std::string& path, tavlar::language language) {
    // The library's own messages (a file it cannot read) in the same language, one line each.
    s5_change_language(language == tavlar::language::english ? 1 : 0);
    install_message_printer(false);
    // Loaded outside the try block: if this throws, there is no slot to free.
    const uint8_t slot = load_archive_slot(path);
    try {
        const slot_import r = import_slot(store, slot, path);
        s5_free_data(slot);
        print_messages(path, r.messages, language);
        return r.result;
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

// Returns false only when the merge reports a failure. Conflicting readings are announced but
// still count as success.
bool history_after_save(uint8_t slot, const std::string& saved_path) {
    const std::string path = surel::files::archive_file_name(saved_path);
    const saved_merge m = merge_saved_archive(slot, path);
    if (!m.failure.empty()) {
        std::fprintf(stderr, "s5tool: the archive was saved but not merged into the history: %s\n",
                     m.failure.c_str());
        return false;
    }
    // No failure and no merge result means that nothing was merged, so there is nothing to print.
    if (!m.merged) return true;
    print_messages(path, m.merged->merged.messages, tavlar::language::english);
    const import_result& r = m.merged->merged.result;
    std::printf("history (%s): %s\n", m.merged->location.c_str(), import_summary(r).c_str());
    if (r.conflicts)
        std::fprintf(stderr, "s5tool: %lld readings differ from the stored ones (s5tool history conflicts)\n",
                     static_cast<long long>(r.conflicts));
    return true;
}

} // namespace s5tool
