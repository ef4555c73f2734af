// The Graph page fed by the document: every rebuild of the views is drawn, and
// a zoom or pan of the graph becomes the free period of the display parameters.
#pragma once

namespace tavlar {

class archive_document;
class graph_page;

// Installs the document's graph hook (the page must outlive the document's use
// of it, or the owner clears the hook first) and applies the page's new free
// periods to the document.
void connect_graph_page(archive_document& doc, graph_page& page);

} // namespace tavlar
