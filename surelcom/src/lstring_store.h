// The library's two list stores, both bound to "surelcom.ini" in the settings
// folder. Each operation rereads the file first, so a save keeps every line
// some other writer put there.
#pragma once

#include "lstring.h"

#include <functional>

namespace surel {

enum class list_store { net485, commut };

// Reloads the store from "surelcom.ini" (created empty when missing), runs
// work on it and, when save is true, writes the file. A file that cannot be
// read or written is reported through the host message handler and false is
// returned; the file then stays as it was. When the file cannot be read, a load
// (save false) still runs work on the empty list, a save does not run it.
bool with_list_store(list_store which, bool save, const std::function<void(tlstring&)>& work);

} // namespace surel
