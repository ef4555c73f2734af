// Archive files (".ss5") as the windows use them.
#pragma once

#include <QString>

namespace tavlar {

// Loads an archive file into the library's image slot; returns the file name
// actually used, or an empty name when nothing was loaded.
QString load_archive_file(const QString& path);

// Saves the held image to a file; returns the file name used, or an empty name.
QString save_archive_file(const QString& path);

} // namespace tavlar
