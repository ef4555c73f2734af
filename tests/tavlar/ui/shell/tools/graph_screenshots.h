// Pictures of the Graph page for the documentation.
#pragma once

#include <QString>

namespace tavlar {
class Tmainform;
}

// Saves the graph pictures of the main window into folder; false when one could not be written.
bool save_graph_pictures(tavlar::Tmainform& main, const QString& folder, const char* suffix);
