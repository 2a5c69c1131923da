// The knockout edges that text flows around, kept in order of their top.
#pragma once

#include <vector>

#include "qz/graphics/Geometry.h"

namespace qz {

class ShapeEdgeList {
  public:
    // Inserts after every edge whose top is not below the new one's.
    void insertSorted(const ShapeEdge& edge);
    const std::vector<ShapeEdge>& edges() const { return edges_; }
    bool empty() const { return edges_.empty(); }

  private:
    std::vector<ShapeEdge> edges_;
};

}  // namespace qz
