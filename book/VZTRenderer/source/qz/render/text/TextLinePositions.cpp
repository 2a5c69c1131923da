// The position under a point of a text line.
#include "qz/render/text/TextLine.h"

namespace qz {

// The character the line's hit test finds under the point (through the paragraph cursor,
// with the visual-order rule beside the runs), as the renderer's interaction state asks.
bool TextLine::getPositionForPoint(const Point& point, qzsdk::Position& position) const {
    qzsdk::Position found;
    if (!hitTestPoint(point, found)) return Container::getPositionForPoint(point, position);
    position = found;
    return true;
}

}  // namespace qz
