// Where the programs keep their settings: $SUREL_CONFIG_DIR when set, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/surel. Not created here.
#pragma once

#include <cstdlib>
#include <string>

namespace surel::files {

inline std::string settings_folder() {
    if (const char* dir = std::getenv("SUREL_CONFIG_DIR"); dir && *dir)
        return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/surel";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/surel";
}

} // namespace surel::files
