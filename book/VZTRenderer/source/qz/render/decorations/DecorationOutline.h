// The union of a decoration's rectangles: non-overlapping rectangles that cover the same area,
// each tied to the container it came from, and the outline of the area as a path.
#pragma once

#include <vector>

#include "qz/render/resources/DecorationItems.h"

namespace qz {

class Container;

// Coordinates closer than this are the same.
constexpr float kOutlineTolerance = 0.001f;

// Appends the merged rectangles (when merged is not null) and the outline (when outline is not
// null); items and containers are paired by index, items without a container are ignored.
void mergeRectangles(const std::vector<RectInfo>& items,
                     const std::vector<const Container*>& containers, std::vector<RectInfo>* merged,
                     std::vector<PathSegment>* outline);

}  // namespace qz
