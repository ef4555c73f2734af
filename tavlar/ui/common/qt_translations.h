// Qt's own texts (standard buttons, file, folder and print dialogs) in the
// interface language, from the system's Qt translations.
#pragma once

#include <cstdint>

namespace tavlar {

// Installs the Qt translation of a language (0 Russian, 1 English: none);
// replaces the one installed before. Returns false when the translation
// files were not found (Qt's texts then stay English).
bool install_qt_translations(uint8_t language);

} // namespace tavlar
