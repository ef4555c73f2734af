// Where the history lives and whether downloads and saves feed it: string
// values of the viewer's settings key ("history" = "on", "history_db" = a
// path or a postgresql:// URI, "arcdir" = the archive folder).
#pragma once

#include <optional>
#include <string>

namespace tavlar::history {

// True when the setting "history" is "on" (off when missing).
bool history_enabled();

// The database location: an explicit choice wins, then the "history_db"
// setting, then "history.sqlite" in the archive folder of the settings.
// Throws std::runtime_error when none of them gives a location.
std::string history_location(const std::optional<std::string>& chosen = std::nullopt);

} // namespace tavlar::history
