// The Graph tab meets the document: every rebuild of the views is drawn, and
// a zoom or pan of the graph becomes the free period of the display parameters.
#include "mainun.h"

#include "ui/viewing/graph_document.h"

namespace tavlar {

void Tmainform::connect_graph() { connect_graph_page(doc_, *graph_panel); }

} // namespace tavlar
