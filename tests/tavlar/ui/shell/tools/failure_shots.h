// Pictures of the boxes that end a download: a failure with what to check,
// the note on an archive without the event ring, and the question before a
// download replaces an unsaved archive.
#pragma once

#include <QString>

namespace tavlar {
class Tmainform;
}

// Saves tavlar-<picture>-<suffix>.png into out. False on failure.
bool take_failure_shots(tavlar::Tmainform* main, const QString& out, const QString& suffix);
