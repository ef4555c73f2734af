// Pictures of the archive views for docs/ (called by the screenshot tool).
#pragma once

#include <QString>

namespace tavlar {
class tavlar_application;
}

// Opens a generated archive in the started program and saves the Report tab,
// the display-parameters and the abnormal-situations windows as
// tavlar-<name>-<suffix>.png in `out`; `work` holds the archive file.
bool take_viewing_screenshots(tavlar::tavlar_application& program, const QString& out, const QString& work,
                              const char* suffix);
