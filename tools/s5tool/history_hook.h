// The meter history after a download: with the setting "history" = "on" the
// saved archive is merged into the history store as well.
#pragma once

#include <cstdint>
#include <string>

namespace s5tool {

// Imports the image of `slot`, just saved to `saved_path`, when the history
// is switched on; false (after a message) when the import failed.
bool history_after_save(uint8_t slot, const std::string& saved_path);

} // namespace s5tool
