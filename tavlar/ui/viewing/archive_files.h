// Archive files (".ss5") and archive refreshes as the windows show them: the
// document does the work, these put its failures into boxes.
#pragma once

#include "archive_document.h"

#include <QString>

namespace tavlar {

// Loads an archive file into the document; a load the library did not start
// is reported here (a refused file was reported by the library). Returns the
// file name used, or an empty name when nothing was loaded.
QString load_archive_file(archive_document& doc, const QString& path);

// Saves the held image; a slot without an image is reported. Returns the file
// name used, or an empty name when nothing was written.
QString save_archive_file(archive_document& doc, const QString& path);

// Shows the boxes of a refresh's failures, in order.
void show_refresh_messages(const archive_document& doc, const refresh_result& result);

} // namespace tavlar
