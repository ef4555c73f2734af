// The archive folder proposed until the user picks one; the viewer starts
// with it and the uninstall program names it as the user's data it leaves.
#pragma once

#include <QString>

namespace tavlar {

// "Surel archives" in the user's documents folder (xdg-user-dir DOCUMENTS,
// else the home folder), ending with "/". Never in the program's folder: an
// installed program's folder is not the user's to write.
QString default_archive_folder();

} // namespace tavlar
