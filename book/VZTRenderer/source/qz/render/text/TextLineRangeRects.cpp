// A line's rectangles of a range of its element's offsets, for the container queries.
#include "qz/render/text/TextLine.h"

namespace qz {

void TextLine::collectRectsInRange(const qzsdk::Position& first, const qzsdk::Position& last,
                                   std::vector<Rectangle>& rects) const {
    getRectsForRange(first.getElementOffset().value(), last.getElementOffset().value(), rects);
}

}  // namespace qz
