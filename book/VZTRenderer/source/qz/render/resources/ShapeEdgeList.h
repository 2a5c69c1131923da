// The bands that text wraps around, kept in order of their top and, for equal tops, of their
// left bound.
#pragma once

#include <cstddef>
#include <vector>

#include "qz/graphics/Geometry.h"

namespace qz {

class ShapeEdgeList {
  public:
    // Inserts a copy before the first band that is not less than it (a band is less when its
    // top is smaller, or the tops are equal and its leftTop is smaller); returns its index.
    size_t insertSorted(const ShapeEdge& edge);
    // Replaces this list by the ordered merge of both; of two equal bands the other list's
    // comes first. The other list is left unchanged.
    void mergeWith(const ShapeEdgeList& other);
    // Moves every band.
    void translate(float dx, float dy);

    const std::vector<ShapeEdge>& edges() const { return edges_; }
    bool empty() const { return edges_.empty(); }

  private:
    std::vector<ShapeEdge> edges_;
};

}  // namespace qz
