/*
 * Looks up the history settings in the machine-wide settings key, opened anew for each lookup, so
 * a change counts from the next call.
 */
#include "history_settings.h"

#include "base/settings_store.h"

#include <stdexcept>

namespace tavlar::history {
namespace {

std::optional<std::string> setting(const char* name) {
    const auto key = settings::reg_key::open(settings::hive::local_machine, settings::settings_key);
    if (!key) return std::nullopt;
    auto value = key->read_string(name);
    // An empty value counts as missing. history_location then moves on to its next source, and
    // path.back() below has a character to look at.
    if (value && value->empty()) return std::nullopt;
    return value;
}

} // namespace

// The match is exact: "ON" or "1" leaves the history off.
bool history_enabled() { return setting("history") == std::optional<std::string>("on"); }

std::string history_location(const std::optional<std::string>& chosen) {
    if (chosen && !chosen->empty()) return *chosen;
    if (auto db = setting("history_db")) return *db;
    if (auto folder = setting("arcdir")) {
        std::string path = *folder;
        if (path.back() != '/') path += '/';
        return path + "history.sqlite";
    }
    throw std::runtime_error("no history database: give --db, or set \"history_db\" or the archive folder "
                             "(\"arcdir\") in the settings");
}

} // namespace tavlar::history
