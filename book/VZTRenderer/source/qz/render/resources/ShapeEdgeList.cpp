// Ordered insertion of knockout edges.
#include "qz/render/resources/ShapeEdgeList.h"

#include <algorithm>

namespace qz {

void ShapeEdgeList::insertSorted(const ShapeEdge& edge) {
    auto at = std::upper_bound(edges_.begin(), edges_.end(), edge,
                               [](const ShapeEdge& a, const ShapeEdge& b) { return a.y < b.y; });
    edges_.insert(at, edge);
}

}  // namespace qz
