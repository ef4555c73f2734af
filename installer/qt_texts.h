// Texts of Qt's own buttons ("Yes", "Cancel") in the installer's language.
#pragma once

#include <cstdint>

namespace installer {

// Loads Qt's Russian translation for language 0 and drops it for 1.
void use_qt_texts(uint8_t language);

} // namespace installer
