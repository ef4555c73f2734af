// Growing windows so that no control is cut off when font metrics differ from the design.
#pragma once

class QWidget;

namespace tavlar {

// Grows a window or container so that each child (fitted first when it is a
// container itself) ends at least 2 pixels inside it; never shrinks anything.
void fit_client_to_children(QWidget* control);

} // namespace tavlar
