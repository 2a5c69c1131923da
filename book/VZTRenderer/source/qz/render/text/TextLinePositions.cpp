// The position under a point of a text line.
#include <cmath>
#include <limits>

#include "qz/render/text/TextLine.h"

namespace qz {

bool TextLine::getPositionForPoint(const Point& point, qzsdk::Position& position) const {
    const int32_t first = charIndexOf(getStartPosition());
    const int32_t last = charIndexOf(getEndPosition());
    if (runs.empty() || first < 0 || last < first)
        return Container::getPositionForPoint(point, position);
    int32_t best = first;
    float bestDistance = std::numeric_limits<float>::max();
    for (int32_t c = first; c <= last; ++c) {
        const float left = getCharacterLeft(c);
        const float right = getCharacterRight(c);
        const float low = std::min(left, right);
        const float high = std::max(left, right);
        const float distance =
            point.x < low ? low - point.x : (point.x > high ? point.x - high : 0.0f);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
            if (distance == 0.0f) break;
        }
    }
    position = positionOf(best);
    return true;
}

}  // namespace qz
