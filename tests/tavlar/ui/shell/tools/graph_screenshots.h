// Pictures of the Graph page for the documentation.
#pragma once

#include <QString>

namespace tavlar {
class Tmainform;
}

// Opens a generated archive file (written into work) and saves the graph
// pictures of the main window into folder; false when one could not be made.
bool save_graph_pictures(tavlar::Tmainform& main, const QString& folder, const QString& work, const char* suffix);
