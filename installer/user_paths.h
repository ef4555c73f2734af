// Where this user's desktop entries go, found the way the desktop finds them.
#pragma once

#include "install_steps.h"

namespace installer {

// $XDG_DATA_HOME, $XDG_CONFIG_HOME and the desktop folder ("xdg-user-dir
// DESKTOP", else the desktop location Qt knows).
user_folders current_user_folders();

} // namespace installer
