// Pictures of the "Meter history" window and of a history shown (for docs/).
#pragma once

#include <QString>

namespace tavlar {
class Tmainform;
}

// Fills a store in `work` from two overlapping generated downloads, opens the
// history window of the started program over it and saves it, then the
// Report tab over the history read, as tavlar-history-*-<suffix>.png in `out`.
bool take_history_shots(tavlar::Tmainform& main, const QString& out, const QString& work, const char* suffix);
